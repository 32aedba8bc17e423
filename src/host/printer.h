// Stand-in for the DOS printer device PRN: PLOTVIEW_PRN names a file or
// device (appended to) or "|command" (run through /bin/sh, bytes on its
// standard input); unset, the file PRN in the current directory.
#pragma once
#include <cstddef>
#include <string>

namespace prn {

// Opens the device, writes the bytes, closes it. On failure writes one line
// to stderr naming the device and the reason and returns false.
bool send(const char* bytes, std::size_t n);

// The same without writing to stderr: on failure *why holds "DEVICE: reason".
bool send(const char* bytes, std::size_t n, std::string* why);

}  // namespace prn
