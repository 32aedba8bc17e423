// Running plotview in a window as a user would: a private X server (Xvfb) per
// test, the window found by its title, screenshots read back from the X
// server, keys typed through it (xdotool) and close requests sent the way a
// window manager's close button does (WM_DELETE_WINDOW).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace xw {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls until ready() holds or the time is up; true when it held.
bool wait_until(const std::function<bool()>& ready, milliseconds limit);

// A child process that is killed when this object or the test process goes.
class Child {
public:
    // stdin_fd: descriptor to give as standard input (-1: /dev/null).
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& cwd, int stdin_fd, const std::string& out_path,
          const std::string& err_path);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Exit status (128 + signal when killed by one), or -1 when it is still
    // running after the limit.
    int wait(milliseconds limit);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// A private Xvfb with one screen of the given size and colour depth, and a
// connection to it; with a window manager (openbox) when asked.
class XServer {
public:
    enum class Wm { none, openbox };
    XServer(int width, int height, int depth = 24, Wm wm = Wm::none);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    // Ends the server, as when a desktop session goes away; afterwards only
    // display() may be used.
    void stop();

    // The mapped top-level window (a window manager's frame looked into)
    // whose title (_NET_WM_NAME) is exactly title, or 0 when none appears
    // within the limit.
    unsigned long find_window(const std::string& title, milliseconds limit);
    // A window property as stored: its type's name, format, and bytes (for
    // format 32, one unsigned long per item).
    struct Property {
        std::string type;
        int format = 0;
        std::string bytes;
        std::vector<unsigned long> items;
    };
    Property property(unsigned long window, const std::string& name);
    // Runs a program against this display (DISPLAY set) and returns its
    // standard output; *status gets its exit status.
    std::string run(const std::vector<std::string>& argv, int* status);
    struct Size { int width = 0, height = 0; };
    Size size_of(unsigned long window);
    void resize(unsigned long window, int width, int height);
    // The window's pixels as the X server holds them.
    e2e::Image screenshot(unsigned long window);
    // The WM_PROTOCOLS / WM_DELETE_WINDOW client message of a close button.
    void request_close(unsigned long window);
    // xdotool key --window <window> <keys...>; true when xdotool succeeded.
    // Its errors are reported unless the keys end the run: then it may find
    // the window gone before it is done.
    bool key(unsigned long window, const std::vector<std::string>& keys, bool ends_run = false);

private:
    Child* xvfb_ = nullptr;
    Child* wm_ = nullptr;
    std::string wm_home_;
    void* dpy_ = nullptr;  // Display*
    std::string display_;
};

// plotview started in the background in an e2e sandbox, with DISPLAY set to
// the server (or as env says), stdout and stderr kept in the sandbox.
class Run {
public:
    Run(const e2e::Sandbox& sb, const std::vector<std::string>& args, const std::string& display,
        const std::vector<std::string>& env = {}, int stdin_fd = -1);
    const std::string& out() const;
    std::string err() const;
    int wait(milliseconds limit) { return child_.wait(limit); }
    bool running() { return child_.running(); }
    pid_t pid() const { return child_.pid(); }

private:
    const e2e::Sandbox& sb_;
    mutable std::string out_;
    Child child_;
};

// Finds plotview's window by its title, waits for the end-of-run prompt and
// types keys into the window; the window, or 0 (with the failure reported)
// when any of it did not happen.
unsigned long keys_at_end_prompt(XServer& x, Run& run, const std::string& title, const std::string& keys);

// Environment for plotview: the sandbox's PATH, printer and temporary folder,
// DISPLAY, sanitizer options, then the extra NAME=value entries.
std::vector<std::string> run_env(const e2e::Sandbox& sb, const std::string& display,
                                 const std::vector<std::string>& extra);

}  // namespace xw
