// The worker's side of the convert mode's parallel run, and the socket's
// whole-message reads and writes both sides use. Relies on POSIX sockets;
// limits: one worker a process, one file at a time.
#pragma once
#include <cstddef>
#include <string>

#include "run/convert_jobs.h"

namespace pv::conv::wire {

// Sends or receives all n bytes (EINTR retried); false when the other end
// has gone.
bool send_all(int fd, const void* data, std::size_t n);
bool recv_all(int fd, void* data, std::size_t n);

// Runs in a new worker: its standard error goes to err_fd; converts each
// file the parent names over ctl_fd, until the parent closes it.
[[noreturn]] void be_worker(int err_fd, int ctl_fd, Outcome (*convert_one)(std::size_t));

}  // namespace pv::conv::wire
