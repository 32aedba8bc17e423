// Temporary files that must not outlive the process: while one is guarded, a
// SIGINT, SIGTERM, SIGHUP or SIGQUIT that ends the run removes it first.
// Relies on POSIX signals; limits: one guarded file at a time.
#pragma once
#include <string>

namespace tmpguard {

// Guards the file at path (the one guarded before, if any, is no longer).
void guard(const std::string& path);

// Stops guarding path; with remove, removes the file too. A signal that came
// meanwhile then takes its earlier action.
void release(const std::string& path, bool remove);

}  // namespace tmpguard
