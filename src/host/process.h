// Stand-in for the DOS program starter: finds a program along PATH and runs
// it without a shell, waiting for it to end. Limits: only absolute PATH
// entries are searched; the child's own children are not stopped with it.
#pragma once
#include <string>
#include <vector>

namespace proc {

// The first of dir/name, dir/name.COM, dir/name.EXE that is an executable
// regular file, for each absolute directory of PATH in order (/usr/bin:/bin
// when PATH is unset). Empty and relative entries (".", "bin") are skipped:
// a program is never taken from the current directory. Empty when none is
// found.
std::string find_on_path(const char* name);

// The environment a child gets: plotview's own as it was when
// fix_child_environment was called (as it is now, before that), with extra
// NAME=value entries added or replacing. Null-terminated; the strings are
// the environment's and extra's.
std::vector<char*> child_environment(const std::vector<const char*>& extra = {});

// From now on children get the environment as it is now, whatever plotview
// and the libraries it starts set for themselves later (the window's
// opener, SDL). Call before any of that, on the main thread.
void fix_child_environment();

// Stops the child run_and_wait is waiting for, if any, as a tick would
// (SIGTERM, then SIGKILL after 2 s), and waits for it.
void stop_running_child();

// How a child is started and waited for.
struct Child {
    // NAME=value entries added to (or replacing in) the environment.
    std::vector<const char*> extra_env;
    int pass_fd = -1;              // a descriptor the child inherits under its own number
    bool stdin_from_null = false;  // standard input is /dev/null instead of plotview's
    // Called about every 16 ms while the child runs (never busy); returning
    // false stops the child: SIGTERM, then SIGKILL when it has not ended
    // after 2 s.
    bool (*tick)() = nullptr;
};

// run_and_wait's result for a child that tick stopped.
constexpr int stopped = -2;

// Runs path with argv {argv0} as child says. Returns the exit status; -1 with
// a reason in *why when it could not be started or was ended by a signal;
// stopped, with the signal that ended it in *why, when tick stopped it.
int run_and_wait(const std::string& path, const char* argv0, const Child& child,
                 std::string* why);

}  // namespace proc
