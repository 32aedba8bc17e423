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
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "output/closer.h"
#include "output/outfile.h"
#include "host/signals.h"
#include "output/temp_guard.h"
#include "output/unnamed.h"
#include "convert/convert_progress.h"

namespace pv::conv {

namespace {

// A worker's own end of the run.
struct WorkerEnd {
    bool worker = false;
    int ctl = -1;
    std::deque<wire::Order> waiting;  // files sent while a claim waited for its answer
    // Outputs passed on for each file done, oldest first, until the parent
    // says it has read them; and how many files it has reported it for.
    std::deque<std::size_t> handed_per_file;
    std::size_t handed_now = 0;  // by the file being converted
    std::size_t files_taken = 0;
    std::deque<std::pair<int, long long>> held;  // files outputs replace, and their sizes
    long long held_bytes = 0;
    bool disk_full = false;  // the file being converted found no space for an output
    std::size_t most_held = 64;  // held files, fewer under a small descriptor limit
} this_worker;

// A replaced file's blocks are freed by whoever drops its last reference,
// which would be the parent's rename, one file after another. Holding it
// (O_PATH: no read, no device opened) moves that work here: once the
// parent's rename has taken its last name, it is closed in a thread of its
// own, since the close may wait for the disk. The held ones are kept few and
// small, so little space waits: at most 64, and a quarter of the descriptor
// limit.
constexpr long long most_held_bytes = 16ll << 20;

// Releases one held file (the caller drops it from the list).
void let_go(const std::pair<int, long long>& h) {
    closer::close_later(h.first);
    this_worker.held_bytes -= h.second;
}

// Releases the held files no name is left to: replaced by now.
void let_go_of_replaced() {
    std::erase_if(this_worker.held, [](const std::pair<int, long long>& h) {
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
    this_worker.held.emplace_back(fd, st.st_size);
    this_worker.held_bytes += st.st_size;
    while (this_worker.held.size() > this_worker.most_held || this_worker.held_bytes > most_held_bytes) {
        let_go(this_worker.held.front());
        this_worker.held.pop_front();
    }
}

// A named output stays guarded here too until the parent has read the
// message (a later order says so), so a signal at any moment leaves it
// guarded by one of the two; an unnamed one goes with its descriptor, and
// nothing is left of it if either process ends first. Nothing waits for an
// answer.
bool send_message(const wire::Message& m) {
    const std::string bytes = wire::encode(m);
    return wire::send_all(this_worker.ctl, bytes.data(), bytes.size());
}

bool hand_on_to_parent(const outfile::Closed& c, std::string*) {
    std::fflush(stderr);  // what was reported before it comes first
    if (c.replaces) hold_replaced(c.path);
    std::string temp = c.temp;
    if (c.fd >= 0) {
        const std::string bytes = wire::encode(wire::handed_message({}, c.path, c.name, c.replaces));
        if (wire::send_with_fd(this_worker.ctl, bytes.data(), bytes.size(), c.fd)) {
            ::close(c.fd);
            return true;
        }
        // Too many descriptors in flight for this user: it goes by a name.
        if (errno != ETOOMANYREFS || outfile::unnamed::name_beside(c.fd, c.path, &temp) != 0)
            sigs::die_by(wire::stop_signal());  // the run is over
        ::close(c.fd);
    } else {
        tmpguard::set_aside(temp);
    }
    if (!send_message(wire::handed_message(temp, c.path, c.name, c.replaces))) sigs::die_by(wire::stop_signal());
    ++this_worker.handed_now;
    return true;
}

// The disk may be full only because later files' outputs hold space: the
// parent then has this file converted again in turn, so nothing more it says
// now is shown.
void found_disk_full() {
    if (this_worker.disk_full) return;
    this_worker.disk_full = true;
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

// Stops guarding the outputs of the files the parent has read to the end.
void taken_through(std::size_t files_done) {
    while (this_worker.files_taken < files_done && !this_worker.handed_per_file.empty()) {
        tmpguard::forget_handed_on(this_worker.handed_per_file.front());
        this_worker.handed_per_file.pop_front();
        ++this_worker.files_taken;
    }
}

// The parent's next order; false when it has closed the socket.
bool next_order(wire::Order* o) {
    if (!this_worker.waiting.empty()) {
        *o = this_worker.waiting.front();
        this_worker.waiting.pop_front();
    } else if (!wire::recv_order(this_worker.ctl, o)) {
        return false;
    }
    taken_through(o->files_done);
    return true;
}

}  // namespace

bool in_worker() { return this_worker.worker; }

// The answer is an order of its own, after any file sent meanwhile.
bool claim_in_worker(const std::string& name) {
    if (!send_message(wire::claim_message(name))) sigs::die_by(wire::stop_signal());  // the run is over
    for (;;) {
        wire::Order o;
        if (!wire::recv_order(this_worker.ctl, &o)) sigs::die_by(wire::stop_signal());
        if (o.kind != wire::Order::convert) {
            taken_through(o.files_done);
            return o.kind == wire::Order::granted;
        }
        this_worker.waiting.push_back(o);
    }
}

namespace wire {

int stop_signal() { return sigs::ignored_at_start(SIGTERM) ? SIGUSR2 : SIGTERM; }

void be_worker(const int err_fds[2], int ctl_fd, pid_t parent, Outcome (*convert_one)(std::size_t)) {
    this_worker.worker = true;
    // It ends with its parent, even one killed by SIGKILL, removing its
    // temporary file first; a parent gone before this was set is seen here.
    sigs::handle_even_if_ignored(stop_signal());
    ::prctl(PR_SET_PDEATHSIG, stop_signal());
    if (::getppid() != parent) sigs::die_by(wire::stop_signal());
    this_worker.ctl = ctl_fd;
    outfile::hand_closed_outputs_to(hand_on_to_parent);
    outfile::on_disk_full(found_disk_full);
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        this_worker.most_held = std::min<std::size_t>(this_worker.most_held, lim.rlim_cur / 4);
    ::dup2(err_fds[0], STDERR_FILENO);
    start_progress(false, 1);
    Order o;
    for (std::size_t turn = 0; next_order(&o); ++turn) {
        ::dup2(err_fds[turn % 2], STDERR_FILENO);
        let_go_of_replaced();
        this_worker.disk_full = false;
        const Outcome converted = convert_one(o.file);
        const Outcome r = this_worker.disk_full ? Outcome::in_turn : converted;
        std::fflush(stdout);
        std::fflush(stderr);  // its messages are in the pipe before it says it is done
        this_worker.handed_per_file.push_back(this_worker.handed_now);
        this_worker.handed_now = 0;
        if (!send_message(done_message(r))) break;
    }
    ::_exit(0);
}

}  // namespace wire

}  // namespace pv::conv
