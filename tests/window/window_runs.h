// What the window tests share: the window's title for plot.plt, a picture
// in all eight pens, a pseudo-terminal as plotview's standard input, and a
// stand-in copier's way of saying it has started.
// Relies on POSIX ptys; limits: the terminal is standard input only.
#pragma once
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e_support.h"
#include "prompts.h"

namespace xw {

// What every window test names without a prefix.
using namespace std::chrono_literals;
using e2e::Image;
using e2e::Sandbox;
inline const std::string& end_prompt = prompts::end;
inline const std::string& page_prompt = prompts::page;

inline const std::string title = "plotview \xE2\x80\x94 plot.plt";

// A picture in all eight pens, kept below the text screen's first rows.
inline const std::string colour_plot =
    "J1\nM100,1500\nD2400,1500\nJ2\nM100,1300\nD2400,1300\nJ3\nM100,1100\nD2400,1100\n"
    "J4\nM100,900\nD2400,900\nJ5\nM100,700\nD2400,700\nJ6\nM100,500\nD2400,500\n"
    "J7\nM100,300\nD2400,300\nJ8\nM100,100\nD2400,1700\nJ1\nI-1000,-1500\n";

// A pseudo-terminal for plotview's standard input, as when run from a shell.
struct Terminal {
    int master = -1, slave = -1;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Line mode with echo, as the shell had it before the run.
    bool restored() const {
        termios t;
        return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }
};

// A shell line that writes its process id to $SANDBOX/.NAME, the file
// appearing whole (written under another name and renamed).
inline std::string report_pid(const std::string& name) {
    return "echo $$ > \"$SANDBOX/." + name + ".tmp\" && mv \"$SANDBOX/." + name + ".tmp\" \"$SANDBOX/." +
           name + "\"";
}

}  // namespace xw
