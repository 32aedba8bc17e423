// In-process runs never open a window, whatever the environment, even with
// the window library linked in: the screen reaches a window only through the
// presenter hook (presenter_test.cpp), which only plotview's main installs.
// DISPLAY names a stand-in display here (a TCP port on 127.0.0.1 that counts
// the connections made to it); an in-process run with it set connects
// nowhere and maps no SDL2. As a check of the stand-in, the window's own
// presenter, installed, does reach for it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fresh_run.h"
#include "gfx/graphics.h"
#include "present/presenter.h"
#include "window/window.h"

namespace {

// A display that answers nothing: connections to it are counted and closed.
class StandInDisplay {
public:
    StandInDisplay() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        for (int n = 100 + ::getpid() % 800; fd_ >= 0 && number_ < 0 && n < 1000; ++n) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0)
                number_ = n;
        }
    }
    ~StandInDisplay() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return number_ >= 0; }
    std::string name() const { return "127.0.0.1:" + std::to_string(number_); }
    int listener() const { return fd_; }

    // Takes and closes the connections waiting now; the count so far.
    int connections() {
        for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) {
            ::close(c);
            ++count_;
        }
        return count_;
    }

private:
    int fd_ = -1;
    int number_ = -1;
    int count_ = 0;
};

bool sdl_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream ss;
    ss << maps.rdbuf();
    return ss.str().find("libSDL2") != std::string::npos;
}

// Enough drawing calls for the presenter's turns (one every 1024).
std::string busy_plot() {
    std::string plot;
    for (int i = 0; i < 3000; ++i) plot += "M100,100\nD200,200\n";
    return plot;
}

void use_display(const StandInDisplay& display) {
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

TEST(InProcess, NoWindowWithADisplayNamedAndTheWindowLinkedIn) {
    StandInDisplay display;
    ASSERT_TRUE(display.ok());
    use_display(display);
    present::set_presenter(nullptr);
    present::set_caption("plot.plt");
    fresh::run(busy_plot());
    EXPECT_NE(gfx::screen().px[361][49], 0);  // (100, 100): the run did draw
    EXPECT_EQ(display.connections(), 0);
    EXPECT_FALSE(sdl_mapped());
}

// The stand-in display sees a window being opened: with the window's
// presenter installed (in a child process, as plotview's main would), the
// start of the screen connects to it (the window opens in the background;
// settling waits for it). It answers nothing and closes, so the window
// gives up and the child ends.
TEST(InProcess, TheWindowsOwnPresenterReachesTheDisplay) {
    if (!win::presenter()) GTEST_SKIP() << "a build without the window";
    StandInDisplay display;
    ASSERT_TRUE(display.ok());
    use_display(display);
    const pid_t pid = ::fork();
    if (pid == 0) {
        present::set_presenter(win::presenter());
        gfx::initgraph(1, 0, "");
        present::settle();
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the window's start did not end";
        }
        pollfd p{display.listener(), POLLIN, 0};
        ::poll(&p, 1, 50);
        display.connections();
    }
    EXPECT_GE(display.connections(), 1);
}

}  // namespace
