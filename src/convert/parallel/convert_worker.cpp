// A worker of the parallel convert mode: a fork of the parent that converts
// the files it is sent, asks before it claims a name, and hands each closed
// output to the parent, which renames it once every earlier file is done, so
// that the worker goes on at once. The parent sends the next file ahead;
// files take turns at two standard-error pipes, so that the next file's
// messages never mix with the last one's. Relies on sockets and the output
// and temporary-file modules; limits: the parent must answer every question.
#include "convert/parallel/convert_worker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "output/closer.h"
#include "output/outfile.h"
#include "host/signals.h"
#include "output/temp_guard.h"
#include "convert/convert_progress.h"

namespace pv::conv {

namespace {

// A worker's own end of the run.
struct WorkerEnd {
    bool worker = false;
    int ctl = -1;
    std::deque<wire::Order> waiting;  // files sent while a claim waited for its answer
    // Outputs handed on for each file done, oldest first, until the parent
    // says it has read them; and how many files it has said so for.
    std::deque<std::size_t> handed_per_file;
    std::size_t handed_now = 0;  // by the file being converted
    std::size_t files_taken = 0;
    std::deque<std::pair<int, long long>> held;  // files outputs replace, and their sizes
    long long held_bytes = 0;
} self;

// A replaced file's blocks are freed by whoever drops its last reference,
// which would be the parent's rename, one file after another. Holding it
// (O_PATH: no read, no device opened) moves that work here: once the
// parent's rename has taken its last name, it is closed in a thread of its
// own, since the close may wait for the disk. The held ones are kept few and
// small, so little space waits.
constexpr std::size_t most_held = 64;
constexpr long long most_held_bytes = 16ll << 20;

// Lets go of one held file (the caller drops it from the list).
void let_go(const std::pair<int, long long>& h) {
    closer::close_later(h.first);
    self.held_bytes -= h.second;
}

// Lets go of the held files no name is left to: replaced by now.
void let_go_of_replaced() {
    std::erase_if(self.held, [](const std::pair<int, long long>& h) {
        struct stat st;
        if (::fstat(h.first, &st) != 0 || st.st_nlink != 0) return false;
        let_go(h);
        return true;
    });
}

void hold_replaced(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > most_held_bytes) {
        ::close(fd);
        return;
    }
    self.held.emplace_back(fd, st.st_size);
    self.held_bytes += st.st_size;
    while (self.held.size() > most_held || self.held_bytes > most_held_bytes) {
        let_go(self.held.front());
        self.held.pop_front();
    }
}

// A named output stays guarded here too until the parent has read the
// message (a later order says so), so a signal at any moment leaves it
// guarded by one of the two; an unnamed one goes with its descriptor, and
// nothing is left of it if either process ends first. Nothing waits for an
// answer.
bool hand_on_to_parent(const outfile::Closed& c, std::string*) {
    std::fflush(stderr);  // what was said before it comes first
    if (c.fd >= 0) {
        const std::string message = std::string("u\0R", 3) + c.path + '\0' + 'N' + c.name + '\0';
        if (!wire::send_with_fd(self.ctl, message.data(), message.size(), c.fd)) sigs::die_by(SIGTERM);
        ::close(c.fd);
        return true;
    }
    tmpguard::set_aside(c.temp);
    hold_replaced(c.path);
    const std::string message = 'r' + c.temp + '\0' + 'R' + c.path + '\0' + 'N' + c.name + '\0';
    if (!wire::send_all(self.ctl, message.data(), message.size())) sigs::die_by(SIGTERM);  // the run is over
    ++self.handed_now;
    return true;
}

// Stops guarding the outputs of the files the parent has read to the end.
void taken_through(std::size_t files_done) {
    while (self.files_taken < files_done && !self.handed_per_file.empty()) {
        tmpguard::forget_handed_on(self.handed_per_file.front());
        self.handed_per_file.pop_front();
        ++self.files_taken;
    }
}

// The parent's next order; false when it has closed the socket.
bool next_order(wire::Order* o) {
    if (!self.waiting.empty()) {
        *o = self.waiting.front();
        self.waiting.pop_front();
    } else if (!wire::recv_all(self.ctl, o, sizeof *o)) {
        return false;
    }
    taken_through(o->files_done);
    return true;
}

}  // namespace

bool in_worker() { return self.worker; }

// Messages to the parent end with a NUL each; the answer is an order of its
// own, after any file sent meanwhile.
bool claim_in_worker(const std::string& name) {
    const std::string message = 'c' + name + '\0';
    if (!wire::send_all(self.ctl, message.data(), message.size())) sigs::die_by(SIGTERM);  // the run is over
    for (;;) {
        wire::Order o;
        if (!wire::recv_all(self.ctl, &o, sizeof o)) sigs::die_by(SIGTERM);
        if (o.kind != wire::Order::convert) {
            taken_through(o.files_done);
            return o.kind == wire::Order::granted;
        }
        self.waiting.push_back(o);
    }
}

namespace wire {

bool send_with_fd(int sock, const void* data, std::size_t n, int fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    iovec iov{const_cast<void*>(data), n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(cm), &fd, sizeof fd);
    ssize_t sent;
    while ((sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent <= 0) return false;
    return send_all(sock, static_cast<const char*>(data) + sent, n - static_cast<std::size_t>(sent));
}

bool send_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool recv_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

void be_worker(const int err_fds[2], int ctl_fd, Outcome (*convert_one)(std::size_t)) {
    self.worker = true;
    self.ctl = ctl_fd;
    outfile::hand_closed_outputs_to(hand_on_to_parent);
    ::dup2(err_fds[0], STDERR_FILENO);
    start_progress(false, 1);
    Order o;
    for (std::size_t turn = 0; next_order(&o); ++turn) {
        ::dup2(err_fds[turn % 2], STDERR_FILENO);
        let_go_of_replaced();
        const Outcome r = convert_one(o.file);
        std::fflush(stdout);
        std::fflush(stderr);  // its messages are in the pipe before it says it is done
        self.handed_per_file.push_back(self.handed_now);
        self.handed_now = 0;
        const char done[] = {'d', static_cast<char>('0' + static_cast<int>(r)), '\0'};
        if (!send_all(ctl_fd, done, sizeof done)) break;
    }
    ::_exit(0);
}

}  // namespace wire

}  // namespace pv::conv
