// The host in process: waiting for a child gives the caller its turns and
// can stop the child, and the hard copy gives them to the viewer; a standard
// input that is not open ends the console's part of the keys instead of
// waking it without pause; descriptors handed to the closer are all closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "fresh_run.h"
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "output/closer.h"
#include "host/console.h"
#include "host/process.h"

namespace fs = std::filesystem;

namespace {

std::string script(const e2e::Sandbox& sb, const std::string& name, const std::string& text) {
    sb.write(name, "#!/bin/sh\n" + text + "\n");
    fs::permissions(sb.path(name), fs::perms::owner_all);
    return sb.path(name);
}

// The child waits on a FIFO until the third tick opens it: it can only end
// after ticks were given while it ran.
int ticks = 0;
std::string fifo;
bool open_fifo_on_third_tick() {
    if (++ticks >= 3) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // once the child reads it
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "go\n", 3), 3);
            ::close(fd);
        }
    }
    return true;
}

TEST(RunAndWait, TicksWhileTheChildRuns) {
    e2e::Sandbox sb;
    fifo = sb.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string env = "FIFO=" + fifo;
    proc::Child child;
    child.extra_env = {env.c_str()};
    child.tick = open_fifo_on_third_tick;
    std::string why;
    ticks = 0;
    const int status = proc::run_and_wait(script(sb, "child", "read x < \"$FIFO\"; exit 7"), "child",
                                          child, &why);
    EXPECT_EQ(status, 7) << why;
    EXPECT_GE(ticks, 3);
}

bool stop_at_once() { return false; }

TEST(RunAndWait, TickStopsTheChildWithSigterm) {
    e2e::Sandbox sb;
    proc::Child child;
    child.tick = stop_at_once;
    std::string why;
    const int status = proc::run_and_wait(script(sb, "child", "exec sleep 1000"), "child", child, &why);
    EXPECT_EQ(status, proc::stopped);
    EXPECT_EQ(why, "stopped by SIGTERM");
}

// A child that ignores SIGTERM is killed after the grace time. It says when
// it is ready (SIGTERM ignored) and under which pid; after the wait that
// process is gone.
std::string ready;
bool stop_when_ready() { return !fs::exists(ready); }

TEST(RunAndWait, ChildIgnoringSigtermIsKilled) {
    e2e::Sandbox sb;
    ready = sb.path("ready");
    const std::string env = "READY=" + ready;
    proc::Child child;
    child.extra_env = {env.c_str()};
    child.tick = stop_when_ready;
    std::string why;
    const int status = proc::run_and_wait(
        script(sb, "child", "trap '' TERM; echo $$ > \"$READY.tmp\"; mv \"$READY.tmp\" \"$READY\"; exec sleep 1000"),
        "child", child, &why);
    EXPECT_EQ(status, proc::stopped);
    EXPECT_EQ(why, "stopped by SIGKILL");
    const pid_t pid = std::stoi(sb.read("ready"));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// The hard copy waits for the copier with the viewer's turns: closing the
// viewer then stops the copier (here one that would sleep for ever, its pid
// saved once it runs), removes the snapshot and ejects no page.
std::string copier_pid;
const present::Presenter closes_once_copier_runs{[] {}, [] { return !fs::exists(copier_pid); },
                                             [](const char*) {}};

TEST(HardCopy, ClosingTheViewerStopsTheCopier) {
    e2e::Sandbox sb;
    copier_pid = sb.path("pid");
    script(sb, "bin/gcopym", "echo $$ > \"$SANDBOX/.pid\"; mv \"$SANDBOX/.pid\" \"$SANDBOX/pid\"; exec sleep 1000");
    const std::vector<std::pair<const char*, std::string>> env = {
        {"PATH", sb.path("bin") + ":/usr/bin:/bin"}, {"TMPDIR", sb.path("tmp")},
        {"PLOTVIEW_PRN", sb.path("PRN")}, {"SANDBOX", sb.dir()}};
    std::vector<std::pair<bool, std::string>> saved;  // whether set, and to what
    for (const auto& [name, value] : env) {
        const char* was = std::getenv(name);
        saved.emplace_back(was != nullptr, was ? was : "");
        ::setenv(name, value.c_str(), 1);
    }
    fresh::start();
    present::set_presenter(&closes_once_copier_runs);
    pv::hard_copy("plot.plt");
    const bool closed = present::viewer_closed();
    present::set_presenter(nullptr);
    fresh::start();
    for (std::size_t i = 0; i < env.size(); ++i) {
        if (saved[i].first) ::setenv(env[i].first, saved[i].second.c_str(), 1);
        else ::unsetenv(env[i].first);
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(fs::is_empty(sb.path("tmp"))) << "snapshot left in TMPDIR";
    EXPECT_EQ(sb.read("PRN"), "");  // opened for the copy, but no page ejected
    const pid_t pid = std::stoi(sb.read("pid"));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Standard input closed while a second key source is in use: poll reports
// it as not open (POLLNVAL) at once, every time. The console then waits on
// the other source alone, waking every 16 ms, rather than without pause:
// the source is asked a few dozen times in 300 ms, not thousands.
int polls = 0;
std::chrono::steady_clock::time_point until;
int key_after_a_while(bool*) {
    ++polls;
    return std::chrono::steady_clock::now() >= until ? 'k' : -1;
}
int quiet_fd = -1;
int quiet() { return quiet_fd; }
const con::KeySource source{key_after_a_while, quiet};

TEST(Console, StandardInputNotOpenEndsItsKeys) {
    int quiet_pipe[2];
    ASSERT_EQ(::pipe(quiet_pipe), 0);
    quiet_fd = quiet_pipe[0];
    const int saved_stdin = ::dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin, 0);
    ::close(STDIN_FILENO);
    con::set_key_source(&source);
    polls = 0;
    until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    const int key = con::getch();
    con::set_key_source(nullptr);
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ::close(quiet_pipe[0]);
    ::close(quiet_pipe[1]);
    EXPECT_EQ(key, 'k');
    EXPECT_LT(polls, 100);
}

// More than the closer lets wait at once, handed on without pause: each is
// closed, by its thread or, past the bound, at once. A pipe's read end sees
// the hang-up when the last write end closes.
TEST(Closer, ClosesEveryDescriptorItIsHanded) {
    std::vector<int> reads;
    for (int i = 0; i < 200; ++i) {
        int p[2];
        ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
        reads.push_back(p[0]);
        closer::close_later(p[1]);
    }
    for (int fd : reads) {
        pollfd pf{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&pf, 1, 30000), 1) << "a write end is still open";
        char c;
        EXPECT_EQ(::read(fd, &c, 1), 0);
        ::close(fd);
    }
}

// A fork has no thread of its parent's: what it hands on is closed by one of
// its own. The child stays until told to go, so only its closer can close.
TEST(Closer, ForkClosesByAThreadOfItsOwn) {
    int started[2], go[2], data[2];
    ASSERT_EQ(::pipe(started), 0);
    closer::close_later(started[1]);  // this process's thread is running
    char c;
    ASSERT_EQ(::read(started[0], &c, 1), 0);
    ::close(started[0]);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(data), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        ::close(data[0]);
        closer::close_later(data[1]);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(data[1]);
    pollfd pf{data[0], POLLIN, 0};
    EXPECT_EQ(::poll(&pf, 1, 30000), 1) << "the child's write end is still open";
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(data[0]);
}

}  // namespace
