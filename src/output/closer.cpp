// Closing a file's last reference frees its blocks, and a file system that
// discards freed blocks at once (ext4 without a journal, mounted with
// discard) makes the close wait for the disk: a thread does that waiting.
// Relies on std::thread and pthread_sigmask; limits: at most most_queued wait.
#include "output/closer.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace closer {

namespace {

// Queued descriptors hold their files' blocks: a close behind by more than
// this many is done by the caller, so that what waits stays bounded.
constexpr std::size_t most_queued = 64;

struct Queue {
    std::mutex m;
    std::condition_variable ready;
    std::deque<int> fds;
    bool started = false;
    bool failed = false;  // the thread could not start: callers close
};
// Never destroyed: the thread waits on it for as long as the process lives,
// and destroying a condition a thread waits on would hang the exit.
Queue* closer_queue = new Queue;
pid_t owner = 0;  // the process whose thread it is

void close_queued(Queue* queue) {
    std::unique_lock lock(queue->m);
    for (;;) {
        queue->ready.wait(lock, [queue] { return !queue->fds.empty(); });
        const int fd = queue->fds.front();
        queue->fds.pop_front();
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

// The thread takes no signal: the process's handlers run where they expect.
bool start() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread(close_queued, closer_queue).detach();
        closer_queue->started = true;
        owner = ::getpid();
    } catch (const std::system_error&) {
        closer_queue->failed = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return closer_queue->started;
}

}  // namespace

void close_later(int fd) {
    // A fork has none of its parent's threads, and may have its lock held:
    // it starts a queue of its own.
    if (closer_queue->started && owner != ::getpid()) closer_queue = new Queue;
    {
        std::lock_guard lock(closer_queue->m);
        if (!closer_queue->failed && closer_queue->fds.size() < most_queued && (closer_queue->started || start())) {
            closer_queue->fds.push_back(fd);
            closer_queue->ready.notify_one();
            return;
        }
    }
    ::close(fd);
}

}  // namespace closer
