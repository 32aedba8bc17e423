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

}  // namespace cfile
