// Stand-in for the DOS program starter's clean slate: a child started by
// posix_spawn with every signal at its default action and none blocked.
// Relies on POSIX spawn attributes; shared by the copier and the printer
// command. Limits: signals ignored when plotview started stay ignored.
#pragma once
#include <spawn.h>

namespace proc {

// posix_spawn with those attributes; returns its result.
int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
          char* const argv[], char* const envp[]);

}  // namespace proc
