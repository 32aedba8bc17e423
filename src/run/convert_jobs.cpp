// Files converted by worker processes (convert_worker.cpp), each a fork of
// the parent converting one file after another from a fresh start, as the
// run in turn does. Their standard error comes back through pipes and goes
// out in the order of the files (the first file not done writes through,
// whole lines at a time). Names are claimed as in turn: a claim is answered
// at once when no earlier file still running could ask for that name, else
// once every earlier file is done. Closed outputs are renamed here, in the
// order of the files and among their messages, so a run-ending failure keeps
// every later output out, as in turn. Relies on fork, poll, socketpair and
// the signals module; limits: at most 2 x jobs workers.
#include "run/convert_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/signals.h"
#include "host/temp_guard.h"
#include "run/convert_held.h"
#include "run/convert_progress.h"
#include "run/convert_worker.h"

namespace pv::conv {

namespace {

constexpr int max_live = 4096;
constexpr std::size_t idle = static_cast<std::size_t>(-1);

using wire::recv_all;
using wire::send_all;

// The parent's end of one worker. Its messages on the socket each end with a
// NUL: 'c' and a name, a claim answered 'y' or 'n'; 'r' with the temporary
// file, 'R' with its place and 'N' with its name, a closed output handed on;
// 'd' and the outcome's digit when its file is done. The parent sends it the
// number of its next file.
struct Worker {
    pid_t pid = -1;
    std::size_t file = idle;  // the file it converts
    int err = -1;             // its standard error, read here
    int ctl = -1;
    std::string request;      // the message being read
    bool asking = false;      // a whole claim waits for its answer
    outfile::Closed handing;  // the output being handed on
};

using File = HeldFile;

// The module's state: the parent's view of the run.
struct Jobs {
    std::vector<File> files;
    std::vector<Worker> workers;
    std::size_t next = 0;        // the next file to hand out
    std::size_t head = 0;        // the first file not done
    bool ended = false;          // a file ended the run
    std::set<std::string> made;  // the names claimed so far
    bool (*could_name)(std::size_t file, const std::string& name) = nullptr;
    int last_error = 0;          // why the last worker could not start
    // What a terminating signal stops and waits for; changed with signals held.
    pid_t live[max_live] = {};
    volatile int n_live = 0;
} js;

// Clean-up action: the workers remove their temporary files and end.
void stop_workers() {
    const int sig = sigs::ignored_at_start(SIGTERM) ? SIGKILL : SIGTERM;
    for (int i = 0; i < js.n_live; ++i) ::kill(js.live[i], sig);
    for (int i = 0; i < js.n_live; ++i) ::waitpid(js.live[i], nullptr, 0);
}

void close_fd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

bool start_worker(Outcome (*convert_one)(std::size_t)) {
    int err[2], ctl[2];
    if (::pipe2(err, O_CLOEXEC) != 0) {
        js.last_error = errno;
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ctl) != 0) {
        js.last_error = errno;
        ::close(err[0]);
        ::close(err[1]);
        return false;
    }
    std::fflush(stdout);  // nothing buffered is written twice
    std::fflush(stderr);
    sigs::hold();
    errno = EAGAIN;
    const pid_t pid = js.n_live < max_live ? ::fork() : -1;
    if (pid == 0) {
        js.n_live = 0;  // a worker stops no one, and removes none of the parent's files
        tmpguard::forget_parents_files();
        sigs::release();
        ::close(err[0]);
        ::close(ctl[0]);
        for (Worker& w : js.workers) {
            close_fd(&w.err);
            close_fd(&w.ctl);
        }
        wire::be_worker(err[1], ctl[1], convert_one);
    }
    js.last_error = errno;
    if (pid > 0) {
        js.live[js.n_live] = pid;
        js.n_live = js.n_live + 1;
    }
    sigs::release();
    ::close(err[1]);
    ::close(ctl[1]);
    if (pid < 0) {
        ::close(err[0]);
        ::close(ctl[0]);
        return false;
    }
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    Worker w;
    w.pid = pid;
    w.err = err[0];
    w.ctl = ctl[0];
    js.workers.push_back(std::move(w));
    return true;
}

// Hands out files while fewer than jobs workers are busy. A worker waiting
// for its answer is not busy; so more workers than jobs may be needed, but
// never more than 2 x jobs.
void hand_out(int jobs, Outcome (*convert_one)(std::size_t)) {
    const std::size_t most = 2 * static_cast<std::size_t>(jobs);
    while (js.next < js.files.size()) {
        std::size_t busy = 0;
        Worker* free = nullptr;
        for (Worker& w : js.workers) {
            busy += w.file != idle && !w.asking;
            if (w.file == idle && w.ctl >= 0) free = &w;
        }
        if (busy >= static_cast<std::size_t>(jobs)) return;
        if (!free) {
            if (js.workers.size() >= most || !start_worker(convert_one)) return;
            free = &js.workers.back();
        }
        if (!send_all(free->ctl, &js.next, sizeof js.next)) {
            close_fd(&free->ctl);
            return;
        }
        free->file = js.next++;
    }
}

// Moves the messages in the worker's pipe to its file.
void drain(Worker& w, std::size_t file) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(w.err, buf, sizeof buf);
        if (n > 0) {
            if (file != idle) js.files[file].err.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) close_fd(&w.err);
        return;
    }
}

void forget_live(pid_t pid) {
    sigs::hold();
    for (int i = 0; i < js.n_live; ++i)
        if (js.live[i] == pid) {
            js.live[i] = js.live[js.n_live - 1];
            js.n_live = js.n_live - 1;
            break;
        }
    sigs::release();
}

void file_done(Worker& w, Outcome r) {
    File& f = js.files[w.file];
    f.done = true;
    f.outcome = r;
    w.file = idle;
    ++progress.done;
    show_progress();
}

// Its socket has ended: a worker that was converting a file ended abnormally,
// and its end tells how.
void worker_gone(Worker& w) {
    drain(w, w.file);
    close_fd(&w.err);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_live(w.pid);
    if (w.file == idle) return;
    js.files[w.file].died_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    file_done(w, Outcome::failed);
}

void take_message(Worker& w) {
    w.request.pop_back();  // the NUL
    const char kind = w.request.empty() ? 0 : w.request[0];
    if (kind == 'c') {
        w.request.erase(0, 1);
        w.asking = true;
        return;
    }
    if (w.file != idle) {
        drain(w, w.file);  // what it said before comes first
        if (kind == 'd') {
            const int code = w.request.size() == 2 ? w.request[1] - '0' : 1;
            file_done(w, code >= 0 && code <= static_cast<int>(Outcome::ends_run) ? static_cast<Outcome>(code)
                                                                                  : Outcome::failed);
        } else if (kind == 'r') {
            w.handing.temp = w.request.substr(1);
        } else if (kind == 'R') {
            w.handing.path = w.request.substr(1);
        } else if (kind == 'N' && !w.handing.temp.empty()) {
            w.handing.name = w.request.substr(1);
            js.files[w.file].take(std::move(w.handing));
            w.handing = {};
        }
    }
    w.request.clear();
}

void read_socket(Worker& w) {
    char buf[4096];
    const ssize_t n = ::read(w.ctl, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        close_fd(&w.ctl);
        worker_gone(w);
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        w.request.push_back(buf[i]);
        if (buf[i] == '\0') take_message(w);
    }
}

void wait_for_workers() {
    std::vector<pollfd> fds;
    for (const Worker& w : js.workers) {
        fds.push_back({w.err, POLLIN, 0});  // a negative descriptor is skipped
        fds.push_back({w.ctl, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) return;  // EINTR: look again
    for (std::size_t i = 0; i < js.workers.size(); ++i) {
        Worker& w = js.workers[i];
        if (fds[2 * i].revents) drain(w, w.file);
        if (fds[2 * i + 1].revents) read_socket(w);
    }
    std::erase_if(js.workers, [](const Worker& w) { return w.ctl < 0; });
}

// A claim is answered as in turn once no earlier file that is not done
// could ask for the name: at once for names no earlier file makes.
bool may_answer(std::size_t file, const std::string& name) {
    for (std::size_t i = js.head; i < file; ++i)
        if (!js.files[i].done && js.could_name(i, name)) return false;
    return true;
}

void answer_claims() {
    for (Worker& w : js.workers) {
        if (!w.asking || w.file == idle || !may_answer(w.file, w.request)) continue;
        const char answer = js.made.insert(w.request).second ? 'y' : 'n';
        w.asking = false;
        w.request.clear();
        if (!send_all(w.ctl, &answer, 1)) read_socket(w);  // it has gone
    }
}

// Closes every socket, so that each worker ends, and waits for them; with
// stop, they are stopped first (their temporary files go).
void end_workers(bool stop) {
    for (Worker& w : js.workers) {
        if (stop) ::kill(w.pid, SIGTERM);
        close_fd(&w.ctl);
        close_fd(&w.err);
    }
    for (Worker& w : js.workers) {
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        forget_live(w.pid);
    }
    js.workers.clear();
}

// No file from first on counts: the run ends here.
void end_run_before(std::size_t first) {
    js.ended = true;
    for (std::size_t i = first; i < js.files.size(); ++i) js.files[i].outcome = Outcome::not_run;
    end_workers(true);
    for (std::size_t i = first; i < js.files.size(); ++i) js.files[i].drop_outputs();
}

// Lets out the messages and outputs of the first files, in order, and moves
// past the done ones.
void advance_head() {
    while (js.head < js.files.size()) {
        File& f = js.files[js.head];
        if (!f.place_outputs()) {  // nothing more of it is said or kept
            f.outcome = Outcome::ends_run;
            end_run_before(js.head + 1);
            return;
        }
        f.put_out(f.err.size(), f.done);
        if (!f.done) return;
        if (f.died_by) {  // as the run in turn would have ended
            clear_progress();
            sigs::die_by(f.died_by);
        }
        f.err.clear();
        ++js.head;
        if (f.outcome == Outcome::ends_run) {  // no later file counts
            end_run_before(js.head);
            return;
        }
    }
}

}  // namespace

std::vector<Outcome> convert_in_parallel(std::size_t n, int jobs, Outcome (*convert_one)(std::size_t),
                                         bool (*could_name)(std::size_t, const std::string&)) {
    js.files.assign(n, File{});
    js.could_name = could_name;
    sigs::add_cleanup(stop_workers);
    show_progress();
    while (js.head < n && !js.ended) {
        hand_out(jobs, convert_one);
        if (js.workers.empty()) {  // none could start
            say(std::string("cannot start a conversion: ") + std::strerror(js.last_error));
            js.files[js.head].outcome = Outcome::ends_run;
            end_run_before(js.head + 1);
            break;
        }
        wait_for_workers();
        hand_out(jobs, convert_one);  // a worker that is done goes on before the renames here
        answer_claims();
        advance_head();
        answer_claims();  // the new first file may be waiting already
    }
    end_workers(false);
    std::vector<Outcome> outcomes;
    for (const File& f : js.files) outcomes.push_back(f.outcome);
    return outcomes;
}

}  // namespace pv::conv
