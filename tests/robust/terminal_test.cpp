// The terminal, end to end on a pseudo-terminal: build/plotview runs with the
// pty's slave side as its standard input and output. The test keeps the slave
// open too, so that it can read the terminal's settings from outside while
// plotview waits, and after it has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "robust_support.h"

extern char** environ;

using robust::end_prompt;
using robust::page_prompt;

namespace {

// Whether the pty becomes plotview's controlling terminal (as in a terminal
// window, where a hang-up sends SIGHUP) or is only its standard input.
// With job_control, a session leader in between (as a shell) runs plotview
// in its own foreground process group, so that Ctrl-Z can stop it, and
// reports the stop on a pipe.
enum class Tty { controlling, stdin_only, job_control };

// Besides the pty: a file in the sandbox as standard input instead of the
// pty (the command file of "plotview -"), environment entries NAME=value
// that override, or NAME alone that removes, and standard error on the pty
// too instead of a file.
struct PtyOptions {
    std::string stdin_file;
    std::vector<std::string> env;
    bool errors_on_pty = false;
};

class PtyRun {
public:
    PtyRun(const e2e::Sandbox& sb, const std::vector<std::string>& args, Tty tty,
           const PtyOptions& options = {}) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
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

        // In the child: the pty as stdin and stdout, then plotview.
        auto exec_plotview = [&]() {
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
    bool wait_stopped(int timeout_ms = 30000) {
        pollfd p{events_, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, timeout_ms) == 1 && ::read(events_, &c, 1) == 1 && c == 'S';
    }
    pid_t job() const { return job_; }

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

bool raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

void expect_same_settings(const termios& now, const termios& before) {
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST(Terminal, RawWhileWaitingAndRestoredAfterE) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("xe");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Each key appears once: plotview's own echo, not the terminal's; the
    // run's last line feed leaves the shell's prompt a line of its own.
    EXPECT_EQ(run.out.substr(run.out.size() - end_prompt.size() - 4), end_prompt + "xe\r\n");
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, NameTypedInCookedModeThenRawAtThePrompt) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {}, Tty::controlling);
    ASSERT_TRUE(run.read_until("Input File Name : ")) << run.out;
    // The name is read as a line: the terminal still edits and echoes it.
    EXPECT_FALSE(raw(run.settings()));
    run.type("plox\x7ft.plt\r");
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("e");
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, PageBreakTakesReturnFromTheKeyboard) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    EXPECT_TRUE(raw(run.settings()));
    run.type("a\r");  // Return arrives as 13 without waiting for a line
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.type("e");
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
}

// SIGINT, SIGTERM and SIGHUP sent while plotview waits: it dies by that
// signal, as a program should, with the terminal's settings put back.
class TerminalSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignal, RestoresTheSettings) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.signal(GetParam());
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(Terminal, CtrlCTypedAtThePageBreak) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "/\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    run.type("\x03");  // the terminal turns it into SIGINT: signals stay on in raw mode
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    expect_same_settings(run.settings(), run.original());
}

// A signal during the hard copy: the snapshot is removed and the terminal's
// settings come back, one after the other.
TEST(Terminal, SignalDuringTheHardCopy) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    sb.write("bin/gcopym", "#!/bin/sh\nkill -TERM $PPID\nsleep 1\n");
    std::filesystem::permissions(sb.path("bin/gcopym"), std::filesystem::perms::owner_all);
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.type("c");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end on the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    expect_same_settings(run.settings(), run.original());
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp"))) << "snapshot left in TMPDIR";
    EXPECT_EQ(run.err(), "");
}

// Ctrl-Z at the prompt: while plotview is stopped the terminal has its own
// settings; when it continues it is raw again and takes keys.
TEST(Terminal, CtrlZStopsWithTheSettingsBackAndRawModeReturns) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::job_control);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.type("\x1a");  // Ctrl-Z: SIGTSTP to the foreground job
    ASSERT_TRUE(run.wait_stopped()) << "plotview did not stop";
    expect_same_settings(run.settings(), run.original());
    ::kill(run.job(), SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!raw(run.settings()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(raw(run.settings()));
    run.type("ce");
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end after e";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(sb.shot_count(), 1);
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.err(), "");
}

// On a terminal the keys run out only when the terminal goes away (its
// master side closes: a hang-up). As the controlling terminal that is
// SIGHUP, and plotview dies by it; as standard input only, reads give end
// of input and the run ends as at "e". Either way it ends at once and says
// nothing. The settings of a terminal that is gone cannot be read back.
TEST(Terminal, HangUpOfTheControllingTerminalEndsTheRun) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::controlling);
    ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
    run.close_master();
    const int status = run.wait_exit(10000);
    ASSERT_NE(status, -1) << "plotview did not end after the hang-up";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    EXPECT_EQ(run.err(), "");
}

TEST(Terminal, KeysRunOutWhenTheTerminalGoesAway) {
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    PtyRun run(sb, {"plot.plt"}, Tty::stdin_only);
    ASSERT_TRUE(run.read_until(page_prompt)) << run.out;
    ASSERT_TRUE(raw(run.settings()));
    run.close_master();
    const int status = run.wait_exit(10000);
    ASSERT_NE(status, -1) << "plotview did not end when its keys ran out";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.err(), "");
}

}  // namespace

namespace {

// The command line on a terminal: "-" as the file, the line feed that ends a
// run on a terminal, and the line that says there is no window.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    Tty tty;
    PtyOptions options;
    std::vector<std::pair<std::string, std::string>> steps;  // wait for this, then type that
    std::string out_tail;                                      // how the terminal's output ends
    std::string err;
    int shots;
};

// Made when the tests are registered, after the prompts' strings exist.
std::vector<CommandLineCase> command_line_cases() {
    const std::string no_window_line =
        "plotview: plot.plt: no window to show it: type c for a hard copy, or convert with "
        "plotview -o out.png FILE\n";
    return {
        {"DashReadsStdinAndTakesKeysFromTheTerminal", {"-"}, Tty::controlling, {"plot.plt", {}},
         {{page_prompt, "\r"}, {end_prompt, "ce"}}, end_prompt + "ce\r\n", "", 1},
        {"DashWithoutATerminalEndsAtTheEndPrompt", {"-"}, Tty::stdin_only, {"flat.plt", {}},
         {}, end_prompt + "\r\n", "", 0},
        {"RunOnATerminalEndsWithALineFeed", {"plot.plt"}, Tty::controlling, {},
         {{page_prompt, "\r"}, {end_prompt, "e"}}, end_prompt + "e\r\n", "", 0},
        {"NoDisplaySaysHowToGetThePicture", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER"}}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "e\r\n", no_window_line, 0},
        // On the terminal the line follows the prompt on a line of its own.
        {"NoDisplayLineOnTheTerminal", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER"}, true}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "\r\n" + no_window_line.substr(0, no_window_line.size() - 1) + "\r\ne\r\n",
         "", 0},
        {"OffscreenDriverSaysNothing", {"plot.plt"}, Tty::controlling,
         {"", {"SDL_VIDEODRIVER=offscreen"}}, {{page_prompt, "\r"}, {end_prompt, "e"}},
         end_prompt + "e\r\n", "", 0},
    };
}

class TerminalCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(TerminalCommandLine, Runs) {
    const CommandLineCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("plot.plt", "M100,100\n/\nD200,200\n");
    sb.write("flat.plt", "M100,100\nD200,200\n");
    PtyRun run(sb, c.args, c.tty, c.options);
    for (const auto& [wait_for, keys] : c.steps) {
        ASSERT_TRUE(run.read_until(wait_for)) << run.out;
        run.type(keys);
    }
    const int status = run.wait_exit();
    ASSERT_NE(status, -1) << "plotview did not end: " << run.out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GE(run.out.size(), c.out_tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.out_tail.size()), c.out_tail);
    EXPECT_EQ(robust::occurrences(run.out, end_prompt), 1);
    EXPECT_EQ(run.err(), c.err);
    ASSERT_EQ(sb.shot_count(), c.shots);
    if (c.shots > 0) {
        // The picture is the second page of the file read from standard input.
        const auto want = sb.screen_of("M100,100\nD200,200\n");
        EXPECT_EQ(sb.shot(0).rgb, want.rgb);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalCommandLine, ::testing::ValuesIn(command_line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
