// Stand-in for the DOS program starter: finds a program along PATH and runs
// it without a shell, waiting for it to end.
#pragma once
#include <initializer_list>
#include <string>

namespace proc {

// The first of dir/name, dir/name.COM, dir/name.EXE that is an executable
// regular file, for each directory of PATH in order (an empty entry is the
// current directory). Empty when none is found.
std::string find_on_path(const char* name);

// Runs path with argv {argv0} and the current environment plus the given
// NAME=value entries; the descriptor pass_fd (when not -1) is inherited
// under its own number. Returns the exit status, or -1 with a reason in
// *why when it could not be started or ended by a signal.
int run_and_wait(const std::string& path, const char* argv0,
                 std::initializer_list<const char*> extra_env, int pass_fd, std::string* why);

}  // namespace proc
