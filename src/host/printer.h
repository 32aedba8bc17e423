// Stand-in for the DOS printer device PRN: PLOTVIEW_PRN names a file or
// device (appended to) or "|command" (run through /bin/sh, bytes on its
// standard input); unset, the file PRN in the current directory.
#pragma once
#include <cstddef>
#include <string>

namespace prn {

// The printer device held open for one hard copy: the copier and plotview
// write into the same descriptor, so a |command sees one job.
struct Device {
    int fd = -1;       // written to; inheritable only when handed down
    int pid = -1;      // the shell running a |command, or -1
    std::string name;  // the device as messages show it
    int err = 0;       // the first failed write's errno
    std::size_t written = 0;  // bytes this process wrote into it
    bool shared = false;      // another process (the copier) writes into it too
    int unread = -1;          // bytes a |command left in its pipe, when a write failed
};

// Opens the device without waiting for a reader (a FIFO nobody reads is
// "no reader"). The implicit ./PRN is a symlink followed only under the
// kernel's protected-symlink rule. False with "DEVICE: reason" in *why.
bool open(Device* d, std::string* why);

// Where an open device's bytes go, for a message: "written to ./PRN",
// "written to /dev/usb/lp0", "sent to |lp".
std::string where(const Device& d);

// Writes all bytes; a failure is kept for close.
void write(Device* d, const char* bytes, std::size_t n);

// Closes the device and waits for a |command. False with "DEVICE: reason"
// when a write failed, the command failed, or it ended before its input did:
// "without reading its input" when it is known to have read nothing (no
// other writer, every byte left unread), else "closed its input early".
bool close(Device* d, std::string* why);

// Opens the device, writes the bytes, closes it. On failure *why holds
// "DEVICE: reason".
bool send(const char* bytes, std::size_t n, std::string* why);

// Writes all bytes to an open descriptor; false with errno's text in *why.
bool write_fd(int fd, const char* bytes, std::size_t n, std::string* why);

}  // namespace prn
