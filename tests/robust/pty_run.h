// A run of build/plotview on a pseudo-terminal: the pty's slave side is its
// standard input and output. The test keeps the slave open too, so that it
// can read the terminal's settings from outside while plotview waits, and
// after it has ended. plotview starts with every signal at its default
// action and none blocked, apart from the ones the test asks to be ignored.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

extern char** environ;

namespace robust {

// Whether the pty becomes plotview's controlling terminal (as in a terminal
// window, where a hang-up sends SIGHUP) or is only its standard input.
// With job_control, a session leader in between (as a shell) runs plotview
// in its own foreground process group, so that Ctrl-Z can stop it, and
// reports the stop on a pipe.
enum class Tty { controlling, stdin_only, job_control };

// Besides the pty: a file in the sandbox as standard input instead of the
// pty (the command file of "plotview -"), environment entries NAME=value
// that override, or NAME alone that removes, standard error on the pty too
// instead of a file, and signals ignored from the start.
struct PtyOptions {
    std::string stdin_file;
    std::vector<std::string> env;
    bool errors_on_pty = false;
    std::vector<int> ignored = {};  // signals plotview starts with ignored
    winsize size{};                 // the terminal's size in cells and pixels
};

class PtyRun {
public:
    PtyRun(const e2e::Sandbox& sb, const std::vector<std::string>& args, Tty tty,
           const PtyOptions& options = {}) {
        winsize size = options.size;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        termios t;
        ::tcgetattr(slave_, &t);
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_iflag |= ICRNL;
        ::tcsetattr(slave_, TCSANOW, &t);
        ::tcgetattr(slave_, &original_);

        // Everything the child needs is made before fork.
        std::vector<std::string> argv_s = {PLOTVIEW_BIN};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<std::string> env_s = {"PATH=" + sb.dir() + "/bin:/usr/bin:/bin",
                                          "PLOTVIEW_PRN=" + sb.dir() + "/PRN",
                                          "TMPDIR=" + sb.dir() + "/tmp", "SANDBOX=" + sb.dir(),
                                          "SDL_VIDEODRIVER=dummy", "TERM=vt100"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0 || std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0)
                env_s.push_back(*e);
        for (const auto& e : options.env) {
            const std::string key = e.substr(0, e.find('=')) + "=";
            std::erase_if(env_s, [&](const std::string& have) { return have.rfind(key, 0) == 0; });
            if (e.find('=') != std::string::npos) env_s.push_back(e);
        }
        std::vector<char*> argv, envp;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string err_path = sb.path(".err");
        const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        err_path_ = err_path;
        const int in_fd = options.stdin_file.empty()
                              ? -1
                              : ::open(sb.path(options.stdin_file).c_str(), O_RDONLY | O_CLOEXEC);

        // In the child: clean signals, no core files, the pty as stdin and
        // stdout, then plotview.
        auto exec_plotview = [&]() {
            for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
            for (int sig : options.ignored) ::signal(sig, SIG_IGN);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::dup2(in_fd >= 0 ? in_fd : slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(options.errors_on_pty ? slave_ : err_fd, 2);
            ::close(master_);
            ::close(slave_);
            if (::chdir(sb.dir().c_str()) != 0) ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        };
        int events[2] = {-1, -1};
        if (tty == Tty::job_control && ::pipe(events) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0 && tty == Tty::job_control) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::close(events[0]);
            const pid_t job = ::fork();
            if (job == 0) {
                ::setpgid(0, 0);
                sigset_t ttou, before;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                ::sigprocmask(SIG_BLOCK, &ttou, &before);
                ::tcsetpgrp(slave_, ::getpid());
                ::sigprocmask(SIG_SETMASK, &before, nullptr);
                ::close(events[1]);
                exec_plotview();
            }
            ::setpgid(job, job);
            if (::write(events[1], &job, sizeof job) != sizeof job) ::_exit(125);
            for (;;) {
                int st = 0;
                if (::waitpid(job, &st, WUNTRACED) != job) ::_exit(124);
                if (WIFSTOPPED(st)) {
                    const char stopped = 'S';
                    if (::write(events[1], &stopped, 1) != 1) ::_exit(125);
                    continue;
                }
                ::_exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
            }
        }
        if (pid_ == 0) {
            ::setsid();
            if (tty == Tty::controlling) ::ioctl(slave_, TIOCSCTTY, 0);
            exec_plotview();
        }
        ::close(err_fd);
        if (in_fd >= 0) ::close(in_fd);
        if (tty == Tty::job_control) {
            ::close(events[1]);
            events_ = events[0];
            if (::read(events_, &job_, sizeof job_) != sizeof job_) throw std::runtime_error("no job");
        }
    }

    // True when the job reports a stop within the time.
    // With read_output, what plotview writes is read meanwhile (it may have
    // to write before it stops).
    bool wait_stopped(int timeout_ms = 30000, bool read_output = false) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        pollfd p{events_, POLLIN, 0};
        char c = 0;
        while (read_output && ::poll(&p, 1, 0) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            read_some(10);
        }
        return ::poll(&p, 1, timeout_ms) == 1 && ::read(events_, &c, 1) == 1 && c == 'S';
    }
    pid_t job() const { return job_; }
    pid_t pid() const { return pid_; }

    ~PtyRun() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (job_ > 0) ::kill(job_, SIGKILL);
        close_master();
        ::close(slave_);
        if (events_ >= 0) ::close(events_);
    }

    // Reads the terminal's output until it contains text (searched from
    // where the last match ended); false after timeout.
    bool read_until(const std::string& text, int timeout_ms = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const std::size_t at = out.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !read_some(static_cast<int>(left))) return false;
        }
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Types the bytes one at a time, gap_ms apart, as a terminal on a slow
    // line answers; what plotview writes meanwhile is read.
    void type_slowly(const std::string& bytes, int gap_ms) {
        for (const char c : bytes) {
            type(std::string(1, c));
            read_for(gap_ms);
        }
    }

    // Reads what plotview writes for the time given (a pace, not a wait).
    void read_for(int ms) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (auto now = std::chrono::steady_clock::now(); now < next; now = std::chrono::steady_clock::now()) {
            // Whole milliseconds, rounded up: a pace never shrinks to nothing.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
            if (!read_some(static_cast<int>(left))) break;
        }
    }

    termios settings() const {
        termios t;
        std::memset(&t, 0, sizeof t);
        EXPECT_EQ(::tcgetattr(slave_, &t), 0);
        return t;
    }
    const termios& original() const { return original_; }

    // The wait status, or -1 when plotview has not ended within the time.
    int wait_exit(int timeout_ms = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (master_ >= 0 && read_some(0)) {
                }
                return status;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            if (master_ >= 0) read_some(10);
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void signal(int sig) const { ::kill(pid_, sig); }

    // Stops plotview (SIGSTOP) and returns once it is stopped.
    bool stop() const {
        int st = 0;
        return ::kill(pid_, SIGSTOP) == 0 && ::waitpid(pid_, &st, WUNTRACED) == pid_ && WIFSTOPPED(st);
    }

    // Bytes typed that nobody has read yet.
    int pending_input() const {
        int n = -1;
        ::ioctl(slave_, FIONREAD, &n);
        return n;
    }

    // After plotview has ended: the bytes the shell's next line would read,
    // once the test has typed a line feed (the terminal in its own canonical
    // mode holds them until it comes); -1 when the line never comes.
    int bytes_of_next_line(int timeout_ms = 10000) const {
        type("\n");
        pollfd p{slave_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) != 1) return -1;
        return pending_input();
    }

    // Bytes plotview has written that the test has not read yet.
    int pending_output() const {
        int n = -1;
        ::ioctl(master_, FIONREAD, &n);
        return n;
    }

    // The terminal resized, as a terminal window does (the kernel sends SIGWINCH).
    void resize(const winsize& size) const { ::ioctl(master_, TIOCSWINSZ, &size); }

    void close_master() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    std::string err() const {
        std::string s;
        if (std::FILE* f = std::fopen(err_path_.c_str(), "rb")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }

    std::string out;

private:
    bool read_some(int timeout_ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::size_t seen_ = 0;
    termios original_{};
    std::string err_path_;
    int events_ = -1;
    pid_t job_ = -1;
};

inline bool raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

inline void expect_same_settings(const termios& now, const termios& before) {
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace robust
