// Output files of the convert mode: written under a temporary name beside the
// requested one and renamed over it when complete, so that a failed or
// interrupted conversion never leaves a truncated file under that name.
// Relies on POSIX files and the temporary-file guard; limits: one open output at a time.
#pragma once
#include <cstdio>
#include <string>

namespace outfile {

class Output {
public:
    Output() = default;
    ~Output();  // abandons an output that was not committed
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Starts the output: "-" is standard output, anything else a new private
    // temporary file in the target's folder. False with "NAME: reason".
    bool open(const std::string& target, std::string* why);
    std::FILE* stream() { return f_; }
    // Writes bytes; false on failure (the reason is kept for commit).
    bool write(const void* data, std::size_t n);
    // Flushes and closes, then renames the temporary file to the target,
    // with the permissions a new file would have. False with "NAME: reason".
    bool commit(std::string* why);
    // The name commit gives the file instead of the one opened, in the same
    // folder (a page whose name waits on the pages after it).
    void retarget(const std::string& target) { target_ = target; }
    // Closes and removes the temporary file.
    void abandon();

private:
    std::FILE* f_ = nullptr;
    std::string target_, temp_;
    int error_ = 0;
};

// True when path names a folder (or a link to one).
bool is_folder(const std::string& path);
// Makes the folder unless it is one already. False with "NAME: reason".
bool make_folder(const std::string& path, std::string* why);
bool stderr_is_terminal();
// Size of the open file in bytes, or -1 when it is not a regular file.
long long file_size(std::FILE* f);

}  // namespace outfile
