// Temporary files that must not outlive the process: while one is guarded,
// a signal that ends the run removes it first. Relies on the signals module
// (sigs::start_up installs the handler); limits: one file made here at a
// time, and any number passed on by other processes.
#pragma once
#include <cstddef>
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

// Links the file at from (a /proc/self/fd link) under a new name from the
// template, six X at its end, and guards that name among the handed-on
// files, with the signals held off in between. Returns 0 or the errno.
int link_guarded(const std::string& from, std::string* path_template);
// Guards, besides the one above, a file another process made and hands on.
void guard_handed_on(const std::string& path);
// The file create_guarded made, closed and passed on to another process:
// still guarded, among the handed-on ones, until forget_handed_on, so that
// the next file made here can be guarded too.
void set_aside(const std::string& path);
// Stops guarding the n passed-on files set aside or passed on first,
// without removing them: the process they were handed to guards them now.
void forget_handed_on(std::size_t n);
// In a process just forked, with the signals held (sigs::hold): what its
// parent guards is the parent's to remove.
void forget_parents_files();

// Stops guarding path; with remove, removes the file too. A signal that came
// meanwhile then takes its earlier action.
void release(const std::string& path, bool remove);

}  // namespace tmpguard
