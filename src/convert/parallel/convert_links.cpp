// The parent's links to the workers of a parallel convert run: starting and
// stopping them, orders sent, and what comes back on their sockets and
// standard-error pipes, taken into the files it belongs to. Relies on fork,
// poll, socketpair and the signals module; limits: at most max_live workers.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/signals.h"
#include "output/temp_guard.h"
#include "convert/convert_progress.h"
#include "convert/convert_run_state.h"

namespace pv::conv::par {

Jobs parallel_run;

namespace {

void close_fd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

void close_pair(int fds[2]) {
    close_fd(&fds[0]);
    close_fd(&fds[1]);
}

// Descriptors received that no message claimed: the worker has gone.
void close_received(Worker& w) {
    for (int fd : w.fds)
        if (fd >= 0) ::close(fd);
    w.fds.clear();
}

// Moves the messages in the worker's pipe to the file writing into it.
void drain(Worker& w, int pipe) {
    const std::size_t file = pipe == w.now ? w.file : w.ahead;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(w.err[pipe], buf, sizeof buf);
        if (n > 0) {
            if (file != idle) parallel_run.files[file].err.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) close_fd(&w.err[pipe]);
        return;
    }
}

void forget_live(pid_t pid) {
    sigs::hold();
    for (int i = 0; i < parallel_run.n_live; ++i)
        if (parallel_run.live[i] == pid) {
            parallel_run.live[i] = parallel_run.live[parallel_run.n_live - 1];
            parallel_run.n_live = parallel_run.n_live - 1;
            break;
        }
    sigs::release();
}

// Its next file, sent ahead, becomes the one it converts.
void file_done(Worker& w, Outcome r) {
    File& f = parallel_run.files[w.file];
    f.done = true;
    f.outcome = f.lost_output && r == Outcome::converted ? Outcome::failed : r;
    w.file = w.ahead;
    w.ahead = idle;
    w.now ^= 1;
    ++w.files_done;
    ++progress.done;
    show_progress();
}

// How a worker that was converting a file ended, for the line that names it.
std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) {
        const char* abbrev = ::sigabbrev_np(WTERMSIG(status));
        return abbrev ? std::string("its worker was killed by SIG") + abbrev
                      : "its worker was killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "its worker ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Its socket has ended: a worker that was converting a file ended abnormally.
// That file fails, with one line that says how; what it passed on before is
// kept, as a run in turn would keep what it had made; the run goes on. The
// file it was sent ahead, not begun, goes to another.
void worker_gone(Worker& w) {
    drain(w, 0);
    drain(w, 1);
    close_pair(w.err);
    close_received(w);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_live(w.pid);
    if (w.ahead != idle) parallel_run.again.insert(w.ahead);
    w.ahead = idle;
    if (w.file == idle) return;
    File& f = parallel_run.files[w.file];
    if (!f.err.empty() && f.err.back() != '\n') f.err += '\n';  // a line cut short
    f.note(f.name + ": not converted: " + how_it_ended(status));
    file_done(w, Outcome::failed);
}

// A handed-on output, taken into the file it belongs to. An unnamed one's
// descriptor came with the message's first byte; one the kernel dropped for
// want of descriptors here fails the file, not the output.
void take_output(Worker& w, const wire::Message& m) {
    File& f = parallel_run.files[w.file];
    outfile::Closed c{m.temp, -1, m.path, m.name, m.replaces};
    if (m.kind == wire::Kind::handed_unnamed) {
        if (!w.fds.empty()) {
            c.fd = w.fds.front();
            w.fds.pop_front();
        }
        if (c.fd < 0) {
            if (!f.lost_output) f.note(f.name + ": not converted: " + std::strerror(EMFILE));
            f.lost_output = true;
            return;
        }
    }
    f.take(std::move(c));
}

// One whole message; false when it is malformed: the worker is then stopped.
bool take_message(Worker& w, const wire::Message& m) {
    if (m.kind == wire::Kind::claim) {
        w.request = m.name;
        w.asking = true;
        return true;
    }
    if (w.file == idle) return false;  // nothing was sent to it
    drain(w, w.now);  // what it reported before comes first
    if (m.kind == wire::Kind::done) file_done(w, m.outcome);
    else take_output(w, m);
    return true;
}

// Reads what the socket holds; descriptors that come with it wait, in order,
// for the unnamed outputs their messages tell of.
void read_socket(Worker& w) {
    char buf[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(16 * sizeof(int))];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(w.ctl, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) return;
    // A failed receive (ECONNRESET: the worker died with bytes unread) fills
    // in no control message: what the buffer holds is not one.
    if (n < 0) msg.msg_controllen = 0;
    for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS) continue;
        for (std::size_t i = 0; i < (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(cm) + i * sizeof fd, sizeof fd);
            w.fds.push_back(fd);
        }
    }
    // A descriptor the kernel could not pass (this process at its limit): the
    // message it came with, the one begun in these bytes, finds none.
    if (n > 0 && (msg.msg_flags & MSG_CTRUNC)) w.fds.push_back(-1);
    if (n <= 0) {
        close_fd(&w.ctl);
        worker_gone(w);
        return;
    }
    w.inbox.append(buf, static_cast<std::size_t>(n));
    std::size_t at = 0, used = 0;
    wire::Message m;
    wire::Decoded d;
    while ((d = wire::decode(std::string_view(w.inbox).substr(at), &m, &used)) == wire::Decoded::whole) {
        at += used;
        if (!take_message(w, m)) {
            d = wire::Decoded::malformed;
            break;
        }
    }
    w.inbox.erase(0, at);
    if (d == wire::Decoded::malformed) {  // not a worker of this run's: it goes
        ::kill(w.pid, SIGKILL);
        w.inbox.clear();
        close_fd(&w.ctl);
        worker_gone(w);
    }
}

// Whether a worker's socket is read now. Each message read may bring a
// descriptor: past the run's share of them, only the worker of the first
// file not done is read (whose outputs are placed at once), or every one
// while no worker has that file; the others wait, their outputs kept by the
// kernel meanwhile, counted against no process.
bool may_read(const Worker& w, bool head_is_sent) {
    if (w.ctl < 0) return false;
    if (!head_is_sent || w.file == parallel_run.head || w.ahead == parallel_run.head) return true;
    return held_descriptors() + parallel_run.workers.size() < parallel_run.most_held;
}

}  // namespace

void wait_for_workers(int timeout_ms) {
    bool head_is_sent = false;
    for (const Worker& w : parallel_run.workers) head_is_sent |= w.file == parallel_run.head || w.ahead == parallel_run.head;
    std::vector<pollfd> fds;
    for (const Worker& w : parallel_run.workers) {
        fds.push_back({w.err[0], POLLIN, 0});  // a negative descriptor is skipped
        fds.push_back({w.err[1], POLLIN, 0});
        fds.push_back({may_read(w, head_is_sent) ? w.ctl : -1, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0) return;  // EINTR: look again
    for (std::size_t i = 0; i < parallel_run.workers.size(); ++i) {
        Worker& w = parallel_run.workers[i];
        if (fds[3 * i].revents) drain(w, 0);
        if (fds[3 * i + 1].revents) drain(w, 1);
        if (fds[3 * i + 2].revents && w.ctl >= 0) read_socket(w);
    }
    std::erase_if(parallel_run.workers, [](const Worker& w) { return w.ctl < 0; });
}

// Clean-up action: the workers remove their temporary files and end.
void stop_workers() {
    const int sig = wire::stop_signal();
    for (int i = 0; i < parallel_run.n_live; ++i) ::kill(parallel_run.live[i], sig);
    for (int i = 0; i < parallel_run.n_live; ++i) ::waitpid(parallel_run.live[i], nullptr, 0);
}

bool start_worker(Outcome (*convert_one)(std::size_t)) {
    int err[2][2] = {{-1, -1}, {-1, -1}}, ctl[2];
    if (::pipe2(err[0], O_CLOEXEC) != 0 || ::pipe2(err[1], O_CLOEXEC) != 0) {
        parallel_run.last_error = errno;
        close_pair(err[0]);
        close_pair(err[1]);
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ctl) != 0) {
        parallel_run.last_error = errno;
        close_pair(err[0]);
        close_pair(err[1]);
        return false;
    }
    std::fflush(stdout);  // nothing buffered is written twice
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    sigs::hold();
    errno = EAGAIN;
    const pid_t pid = parallel_run.n_live < max_live ? ::fork() : -1;
    if (pid == 0) {
        parallel_run.n_live = 0;  // a worker stops no one, and removes none of the parent's files
        tmpguard::forget_parents_files();
        sigs::release();
        close_fd(&err[0][0]);
        close_fd(&err[1][0]);
        ::close(ctl[0]);
        for (Worker& w : parallel_run.workers) {
            close_pair(w.err);
            close_fd(&w.ctl);
            close_received(w);
        }
        for (File& f : parallel_run.files) f.close_descriptors();  // the parent's to place
        const int writes[2] = {err[0][1], err[1][1]};
        wire::be_worker(writes, ctl[1], parent, convert_one);
    }
    parallel_run.last_error = errno;
    if (pid > 0) {
        parallel_run.live[parallel_run.n_live] = pid;
        parallel_run.n_live = parallel_run.n_live + 1;
    }
    sigs::release();
    close_fd(&err[0][1]);
    close_fd(&err[1][1]);
    ::close(ctl[1]);
    if (pid < 0) {
        close_fd(&err[0][0]);
        close_fd(&err[1][0]);
        ::close(ctl[0]);
        return false;
    }
    Worker w;
    w.pid = pid;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(err[i][0], F_SETFL, O_NONBLOCK);
        w.err[i] = err[i][0];
    }
    w.ctl = ctl[0];
    parallel_run.workers.push_back(std::move(w));
    return true;
}

// A worker that cannot take an order has gone, or will once it sees the
// socket end: what it still sends is read first.
bool send_order(Worker& w, wire::Order o) {
    o.files_done = w.files_done;
    if (wire::send_order(w.ctl, o)) return true;
    ::shutdown(w.ctl, SHUT_WR);
    while (w.ctl >= 0) read_socket(w);
    return false;
}

// Closes every socket, so that each worker ends, and waits for them; with
// stop, they are stopped first (their temporary files go).
void end_workers(bool stop) {
    for (Worker& w : parallel_run.workers) {
        if (stop) ::kill(w.pid, wire::stop_signal());
        close_fd(&w.ctl);
        close_pair(w.err);
        close_received(w);
    }
    for (Worker& w : parallel_run.workers) {
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        forget_live(w.pid);
    }
    parallel_run.workers.clear();
}

}  // namespace pv::conv::par
