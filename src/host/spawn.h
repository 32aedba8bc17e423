// The DOS program starter's clean slate, for the copier and the printer
// command: posix_spawn with every signal at its default action, none blocked.
// Relies on spawn attributes; limits: signals ignored at start stay ignored.
#pragma once
#include <spawn.h>

namespace proc {

// posix_spawn with those attributes; returns its result.
int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
          char* const argv[], char* const envp[]);

}  // namespace proc
