// New output files made without a name (O_TMPFILE) and linked under their
// name once complete: nothing is left behind, whatever ends the process, and
// the folder is changed once. Relies on Linux's O_TMPFILE and linkat through
// /proc/self/fd; limits: where either is missing, open_in returns -1.
#pragma once
#include <string>

namespace outfile {

// ".NAME.part-XXXXXX" beside path (made in outfile.cpp).
std::string temp_template(const std::string& path);

namespace unnamed {

// A new file in folder, open for reading and writing, with the mode a new
// file made there would have; -1 when the system or the folder makes none.
int open_in(const std::string& folder);

// Puts the complete file fd under path, replacing what has come there since
// it was opened, as a rename would; 0 or the reason's errno. fd stays open.
// replaces: a file was there when it was opened (so the link is not tried).
int link_at(int fd, const std::string& path, bool replaces = false);

// Gives the file fd a guarded temporary name beside path (tmpguard, among the
// handed-on files), so that it can be renamed later; 0 or the errno.
int name_beside(int fd, const std::string& path, std::string* temp);

}  // namespace unnamed
}  // namespace outfile
