// Output files of the convert mode: a regular file written under a temporary
// name beside it and renamed over it when complete, a device or FIFO written
// into. Relies on POSIX files and the temporary-file guard; limits: one at a time.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace outfile {

// A complete output, under its temporary name or unnamed, its rename or link
// to the target still to come: what another process may do for the one that
// wrote it.
struct Closed {
    std::string temp;  // guarded until it is put in place or removed; or empty,
    int fd = -1;       // an unnamed file's descriptor, owned until then
    std::string path;  // where it goes
    std::string name;  // the output as messages name it
    bool replaces = false;  // a file was under its name when it was begun
};

// Puts a closed output under its name; false with "NAME: reason", the
// temporary file then removed. Either way it is no longer guarded here, and
// an unnamed one's descriptor is closed.
bool put_in_place(const Closed& c, std::string* why);
// Whether the last output failure (since the last open or put_in_place)
// would recur with any other output: a full disk, an I/O error, a folder
// that refuses, no descriptors or memory left; not one tied to the output's
// own name (a folder or device in its place, a symlink refused, an input).
bool failure_ends_run();
// Records the errno of a failure met writing into an output's stream.
void note_failure(int err);
// Calls action when a failure is for want of space, before it is reported.
void on_disk_full(void (*action)());
// Drops a closed output that is not to be put in place.
void drop(const Closed& c);

// Where commit hands a closed output, instead of renaming it: hand_on takes
// it (the temporary file guarded elsewhere from then on) or says why not.
// Null (the default): commit renames.
using HandOn = bool (*)(const Closed& c, std::string* why);
void hand_closed_outputs_to(HandOn hand_on);

// The inputs of a run ("-" is standard input): no output may replace one
// of them, by any name (same device and inode). Called once before the
// first output is opened.
void protect_inputs(const std::vector<std::string>& names);

class Output {
public:
    Output() = default;
    ~Output();  // abandons an output that was not committed
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Starts the output: "-" is standard output. A symlink is written
    // through (the temporary file goes beside its target), unless it lies in
    // a sticky world-writable folder and belongs to neither the user nor
    // the folder's owner; /dev/stdout and the like are their descriptor. An
    // existing file that is not a regular one (a device, a FIFO, which must
    // have a reader) is written into directly. False with "NAME: reason",
    // where NAME is the folder when the folder refuses the temporary file.
    bool open(const std::string& target, std::string* why);
    std::FILE* stream() { return f_; }
    // The output as messages name it: "standard output" for "-".
    std::string name() const { return target_ == "-" ? "standard output" : target_; }
    // Writes bytes; false on failure (the reason is kept for commit).
    bool write(const void* data, std::size_t n);
    // Flushes and closes, then renames the temporary file to the target. A
    // file replaced keeps its mode, and its owner and group where the user
    // may set them; a new one has what open(O_CREAT, 0666) gives (umask,
    // default ACL). False with "NAME: reason". With a hand-on set, a
    // regular file's rename is left to it.
    bool commit(std::string* why);
    // Closes and removes the temporary file (what went into a device stays).
    void abandon();

private:
    bool open_direct(const std::string& path, int fd_number, std::string* why);
    std::FILE* f_ = nullptr;
    std::string target_;  // as given, for messages
    std::string path_;    // where the temporary file is renamed to
    std::string temp_;
    bool unnamed_ = false;  // f_ is a file without a name, linked in by commit
    bool direct_ = false;   // written into the target itself
    bool replaces_ = false; // a regular file is there: its mode and owner stay
    uid_t old_uid_ = 0;
    gid_t old_gid_ = 0;
    mode_t old_mode_ = 0;
    int error_ = 0;
};

// True when path names a folder (or a link to one).
bool is_folder(const std::string& path);
// Makes the folder unless it is one already; a symlink to one is followed
// under the same rule as an output's. False with "NAME: reason".
bool make_folder(const std::string& path, std::string* why);
// Size of the open file in bytes, or -1 when it is not a regular file.
long long file_size(std::FILE* f);

}  // namespace outfile
