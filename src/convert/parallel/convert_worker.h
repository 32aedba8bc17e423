// The worker's side of the convert mode's parallel run, and the socket's
// whole-message reads and writes both sides use. Relies on POSIX sockets;
// limits: one worker a process, one file at a time.
#pragma once
#include <cstddef>
#include <string>

#include "convert/parallel/convert_jobs.h"

namespace pv::conv::wire {

// Sends or receives all n bytes (EINTR retried); false when the other end
// has gone.
bool send_all(int fd, const void* data, std::size_t n);
bool recv_all(int fd, void* data, std::size_t n);
// Sends all n bytes with the descriptor fd attached to the first of them.
bool send_with_fd(int sock, const void* data, std::size_t n, int fd);

// What the parent sends a worker, whole: a file to convert, or the answer to
// a claim. files_done: how many of the worker's files the parent has read to
// the end, their outputs guarded by the parent from then on.
struct Order {
    enum Kind : std::size_t { convert, granted, refused };  // as wide as the rest: no padding
    Kind kind = convert;
    std::size_t file = 0;
    std::size_t files_done = 0;
};

// Runs in a new worker: converts each file the parent names over ctl_fd,
// until the parent closes it; the files' standard error goes to the two
// pipes err_fds in turn, the first file's to err_fds[0].
[[noreturn]] void be_worker(const int err_fds[2], int ctl_fd, Outcome (*convert_one)(std::size_t));

}  // namespace pv::conv::wire
