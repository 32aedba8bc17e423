// Stand-in for opening the command file in DOS text mode: a named file, or
// standard input for "-". Relies on POSIX descriptors (fstat, fcntl).
// Directories are refused when opened, not found out at the first read.
#pragma once
#include <cstdio>
#include <string>

namespace cfile {

// Opens the command file for reading. "-" is standard input, taken over on a
// descriptor of its own (close-on-exec) so that descriptor 0 can then be
// given to the keys. Null on failure, with the errno value in *err (EISDIR
// for a directory).
std::FILE* open(const std::string& name, int* err);

// Reads what the stream's descriptor has (a pipe's bytes as they come, at
// most n), waiting for them at most wait_ms at a time: between waits
// waiting() runs and says whether to go on (false: taken as the end of
// input). The count read; 0 at the end, and on an error with errno in *err.
// The stream itself is not read through (its buffer stays empty).
std::size_t read_waiting(std::FILE* f, unsigned char* buf, std::size_t n, int* err, int wait_ms,
                         bool (*waiting)());

}  // namespace cfile
