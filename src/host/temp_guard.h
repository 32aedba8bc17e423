// Temporary files that must not outlive the process: while one is guarded,
// a signal that ends the run removes it first. Relies on the signals module
// (sigs::start_up installs the handler); limits: one guarded file at a time.
#pragma once
#include <string>

namespace tmpguard {

// Guards the file at path (the one guarded before, if any, is no longer).
void guard(const std::string& path);

// Creates a new file from the template (as mkstemps: six X before
// suffix_len bytes of suffix, replaced by random letters), opened for writing
// with O_CREAT | O_EXCL and the given mode, to which the umask and a default
// ACL apply as to any new file, and guards it, with the signals held off in
// between so that none can end the run with the file unguarded. Returns its
// descriptor, or -1 with errno set.
int create_guarded(std::string* path_template, int suffix_len, unsigned mode = 0600);

// Stops guarding path; with remove, removes the file too. A signal that came
// meanwhile then takes its earlier action.
void release(const std::string& path, bool remove);

}  // namespace tmpguard
