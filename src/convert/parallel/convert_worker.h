// The worker's side of the convert mode's parallel run. Relies on the
// messages of convert_wire.h; limits: one worker a process, one file at a time.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

#include "convert/parallel/convert_jobs.h"
#include "convert/parallel/convert_wire.h"

namespace pv::conv::wire {

// Runs in a new worker: converts each file the parent names over ctl_fd,
// until the parent closes it; the files' standard error goes to the two
// pipes err_fds in turn, the first file's to err_fds[0]. parent: the
// parent's process id, for a worker that must end with it.
[[noreturn]] void be_worker(const int err_fds[2], int ctl_fd, pid_t parent, Outcome (*convert_one)(std::size_t));

// The signal that stops a worker, and that it gets when its parent dies:
// SIGTERM, or SIGUSR2 where SIGTERM was ignored at start (a worker handles
// it whatever the start left ignored, so it always removes its temporary
// file).
int stop_signal();

}  // namespace pv::conv::wire
