// The terminal across a suspend and a crash: keys typed ahead survive Ctrl-Z,
// a stack overflow still restores the terminal and removes the temporary
// file, and a headless run asked for in capitals stays quiet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/console.h"
#include "host/signals.h"
#include "output/temp_guard.h"
#include "pty_run.h"
#include "robust_support.h"

using robust::end_prompt;
using robust::expect_same_settings;
using robust::PtyRun;
using robust::raw;
using robust::Tty;

namespace {

template <typename F>
bool within_30s(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Keys typed while plotview draws (its command file a FIFO not yet ended)
// wait in the terminal; a stop and the continue keep them, and the prompt
// takes them afterwards.
TEST(Suspend, KeysTypedAheadSurviveCtrlZ) {
    e2e::Sandbox sb;
    ASSERT_EQ(::mkfifo(sb.path("plot.fifo").c_str(), 0600), 0);
    PtyRun run(sb, {"plot.fifo"}, Tty::job_control);
    const int fifo = ::open(sb.path("plot.fifo").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(::write(fifo, "M100,100\n", 9), 9);
    ASSERT_TRUE(within_30s([&] { return raw(run.settings()); }));
    run.type("xy");
    ASSERT_TRUE(within_30s([&] { return run.pending_input() == 2; }));
    ::kill(run.job(), SIGTSTP);  // as Ctrl-Z does, without the terminal's own flush
    ASSERT_TRUE(run.wait_stopped()) << "plotview did not stop";
    expect_same_settings(run.settings(), run.original());
    EXPECT_EQ(run.pending_input(), 2) << "the stop threw away the keys typed ahead";
    ::kill(run.job(), SIGCONT);
    ASSERT_TRUE(within_30s([&] { return raw(run.settings()); }));
    EXPECT_EQ(run.pending_input(), 2);
    ASSERT_EQ(::write(fifo, "D200,200\n", 9), 9);
    ::close(fifo);
    ASSERT_TRUE(run.read_until(end_prompt + "xy")) << run.out;
    run.type("e");
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_same_settings(run.settings(), run.original());
}

volatile int depth_limit = 1 << 30;  // never reached: the stack ends first

[[gnu::noinline]] int deeper(int n) {
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    if (n < depth_limit) return deeper(n + 1) + frame[0];
    return frame[0];
}

// A stack overflow: the handler has a stack of its own, so the terminal's
// settings come back and the guarded temporary file goes, and the process
// still dies by SIGSEGV.
TEST(Crash, StackOverflowRestoresTheTerminalAndRemovesTheTemporaryFile) {
    e2e::Sandbox sb;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    std::string temp = sb.path("tmp/guarded-XXXXXX");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        rlimit stack;
        ::getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = 1 << 20;  // a quick overflow, whatever the shell's limit
        ::setrlimit(RLIMIT_STACK, &stack);
        ::dup2(slave, STDIN_FILENO);
        sigs::start_up();
        con::open_keys();
        if (!con::keys_on_terminal() || tmpguard::create_guarded(&temp, 0) < 0) ::_exit(3);
        ::_exit(deeper(0) == 7 ? 4 : 5);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    termios after;
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    expect_same_settings(after, before);
    EXPECT_TRUE(std::filesystem::is_empty(sb.path("tmp"))) << "the temporary file was left";
    ::close(master);
    ::close(slave);
}

// SDL_VIDEODRIVER=DUMMY asks for a headless run as dummy does: nothing is
// said about the missing window.
TEST(Headless, DriverNameIsCaseBlind) {
    for (const char* driver : {"dummy", "DUMMY", "OffScreen"}) {
        SCOPED_TRACE(driver);
        e2e::Sandbox sb;
        sb.write("plot.plt", "M100,100\nD200,200\n");
        robust::PtyOptions options;
        options.env = {std::string("SDL_VIDEODRIVER=") + driver, "DISPLAY", "WAYLAND_DISPLAY"};
        PtyRun run(sb, {"plot.plt"}, Tty::controlling, options);
        ASSERT_TRUE(run.read_until(end_prompt)) << run.out;
        run.type("e");
        const int status = run.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(run.err(), "");
    }
}

}  // namespace
