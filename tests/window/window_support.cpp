// The window tests' surroundings: a private Xvfb (with openbox when asked) and
// a connection to it for finding, reading and driving the window, and
// plotview run against it. Relies on Xlib and xdotool; limits: one screen.
#include "window_support.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "prompts.h"

extern char** environ;

namespace xw {

// ---- XServer -----------------------------------------------------------------

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// Windows may go away between listing and asking; such errors are expected.
extern "C" int ignore_x_error(Display*, XErrorEvent*) { return 0; }

std::string utf8_title(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long n, rest;
    unsigned char* data = nullptr;
    std::string t;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &rest,
                           &data) == Success &&
        data) {
        if (format == 8) t.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return t;
}

}  // namespace

XServer::XServer(int width, int height, int depth, Wm wm) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Xvfb writes its display number to the inherited descriptor once it
    // accepts clients (F_DUPFD makes a copy that survives exec).
    const int fd = ::fcntl(fds[1], F_DUPFD, 10);
    ::close(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    try {
        xvfb_ = new Child({"Xvfb", "-displayfd", std::to_string(fd), "-screen", "0", screen,
                           "-nolisten", "tcp", "-noreset"},
                          env, "", -1, "/dev/null", "/dev/null");
    } catch (...) {
        ::close(fd);
        ::close(fds[0]);
        throw;
    }
    ::close(fd);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        delete xvfb_;
        xvfb_ = nullptr;
        throw std::runtime_error("Xvfb did not start (Debian packages: xvfb, xdotool)");
    }
    // Appended to ":" rather than prepended with operator+: g++ 12 at -O3
    // reports a -Wrestrict false positive for the insertion at the front.
    display_.assign(1, ':').append(number, 0, number.find('\n'));
    XSetErrorHandler(ignore_x_error);
    dpy_ = XOpenDisplay(display_.c_str());
    if (!dpy_) {
        delete xvfb_;
        throw std::runtime_error("cannot connect to " + display_);
    }
    if (wm == Wm::openbox) {
        // Its own home, so that it reads the system's configuration only.
        char home[] = "/tmp/openbox-home-XXXXXX";
        if (!::mkdtemp(home)) throw std::runtime_error("mkdtemp failed");
        wm_home_ = home;
        // It runs its start-up command once it has taken over the screen;
        // windows mapped before then may be left unmanaged.
        const std::string ready = wm_home_ + "/ready";
        wm_ = new Child({"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"},
                        {"DISPLAY=" + display_, "HOME=" + wm_home_, "PATH=/usr/bin:/bin",
                         "DBUS_SESSION_BUS_ADDRESS=disabled:"},
                        "", -1, "/dev/null", "/dev/null");
        // Ready once it has run that command and then manages windows: a
        // probe window mapped now is reparented into a frame.
        Display* d = D(dpy_);
        const bool named = wait_until([&] { return ::access(ready.c_str(), F_OK) == 0; },
                                      std::chrono::seconds(30));
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        const bool managed = named && wait_until(
            [&] {
                Window root_ret, parent = 0, *kids = nullptr;
                unsigned n = 0;
                if (XQueryTree(d, probe, &root_ret, &parent, &kids, &n) && kids) XFree(kids);
                return parent != 0 && parent != DefaultRootWindow(d);
            },
            std::chrono::seconds(30));
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (!managed)
            throw std::runtime_error("openbox did not start (Debian package: openbox)");
    }
}

XServer::~XServer() { stop(); }

void XServer::stop() {
    if (dpy_) XCloseDisplay(D(dpy_));
    dpy_ = nullptr;
    delete wm_;
    wm_ = nullptr;
    if (!wm_home_.empty()) {
        const std::string rm = "rm -rf '" + wm_home_ + "'";
        if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", wm_home_.c_str());
        wm_home_.clear();
    }
    // Asked to end first, so that it removes its lock file and socket.
    if (xvfb_ && xvfb_->running()) {
        ::kill(xvfb_->pid(), SIGTERM);
        xvfb_->wait(std::chrono::seconds(5));
    }
    delete xvfb_;
    xvfb_ = nullptr;
}

unsigned long XServer::find_window(const std::string& title, milliseconds limit) {
    Window found = 0;
    Display* d = D(dpy_);
    wait_until(
        [&] {
            Window root_ret, parent_ret, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent_ret, &kids, &n)) return false;
            for (unsigned i = 0; i < n && !found; ++i) {
                XWindowAttributes wa;
                if (!XGetWindowAttributes(d, kids[i], &wa) || wa.map_state != IsViewable) continue;
                if (utf8_title(d, kids[i]) == title) {
                    found = kids[i];
                    break;
                }
                // A window manager's frame holds the window itself.
                Window r2, p2, *inner = nullptr;
                unsigned m = 0;
                if (XQueryTree(d, kids[i], &r2, &p2, &inner, &m))
                    for (unsigned j = 0; j < m && !found; ++j)
                        if (XGetWindowAttributes(d, inner[j], &wa) && wa.map_state == IsViewable &&
                            utf8_title(d, inner[j]) == title)
                            found = inner[j];
                if (inner) XFree(inner);
            }
            if (kids) XFree(kids);
            return found != 0;
        },
        limit);
    return found;
}

XServer::Size XServer::size_of(unsigned long window) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(D(dpy_), window, &wa)) return {};
    return {wa.width, wa.height};
}

void XServer::resize(unsigned long window, int width, int height) {
    // At the top left, so that the whole window stays on the screen and can
    // be read back.
    XMoveResizeWindow(D(dpy_), window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(D(dpy_), False);
}

e2e::Image XServer::screenshot(unsigned long window) {
    e2e::Image im;
    const Size s = size_of(window);
    if (s.width <= 0) return im;
    XImage* x = XGetImage(D(dpy_), window, 0, 0, static_cast<unsigned>(s.width),
                          static_cast<unsigned>(s.height), AllPlanes, ZPixmap);
    if (!x) return im;
    // Each channel of the visual, widened to 8 bits (full intensity stays 255).
    auto channel = [](unsigned long px, unsigned long mask) -> std::uint32_t {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<std::uint32_t>(((px & mask) >> shift) * 255 / top);
    };
    im.width = s.width;
    im.height = s.height;
    im.rgb.resize(static_cast<std::size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x0 = 0; x0 < s.width; ++x0) {
            const unsigned long px = XGetPixel(x, x0, y);
            im.rgb[static_cast<std::size_t>(y) * s.width + x0] =
                channel(px, x->red_mask) << 16 | channel(px, x->green_mask) << 8 |
                channel(px, x->blue_mask);
        }
    XDestroyImage(x);
    return im;
}

XServer::Property XServer::property(unsigned long window, const std::string& name) {
    Display* d = D(dpy_);
    Property p;
    Atom type;
    int format;
    unsigned long n, rest;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, name.c_str(), False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &n, &rest, &data) != Success)
        return p;
    if (type != None) {
        char* tn = XGetAtomName(d, type);
        if (tn) {
            p.type = tn;
            XFree(tn);
        }
    }
    p.format = format;
    if (data && format == 8) p.bytes.assign(reinterpret_cast<char*>(data), n);
    if (data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        p.items.assign(items, items + n);
    }
    if (data) XFree(data);
    return p;
}

std::string XServer::run(const std::vector<std::string>& argv, int* status) {
    std::vector<std::string> env = {"DISPLAY=" + display_, "PATH=/usr/bin:/bin"};
    const std::string log = "/tmp/xrun-" + std::to_string(::getpid()) + ".out";
    Child c(argv, env, "", -1, log, "/dev/null");
    *status = c.wait(std::chrono::seconds(20));
    std::string out;
    if (std::FILE* f = std::fopen(log.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    ::unlink(log.c_str());
    return out;
}

void XServer::request_close(unsigned long window) {
    Display* d = D(dpy_);
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XSync(d, False);
}

bool XServer::key(unsigned long window, const std::vector<std::string>& keys, bool ends_run) {
    // 2 ms between keys instead of xdotool's 12: the window reads every key
    // however fast they come, and a thousand keys take 2 s, not 12.
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "2", "--window", std::to_string(window)};
    argv.insert(argv.end(), keys.begin(), keys.end());
    std::vector<std::string> env = {"DISPLAY=" + display_, "PATH=/usr/bin:/bin"};
    // Its log in the test's own temporary folder (TMPDIR), not a fixed /tmp.
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("plotview-xdotool-" + std::to_string(::getpid()) + ".log")).string();
    Child c(argv, env, "", -1, log, log);
    // A long list takes its time, more on a loaded machine, so the deadline
    // grows with it.
    const int status = c.wait(std::chrono::seconds(20) + keys.size() * std::chrono::milliseconds(50));
    if (status != 0 && !ends_run) {
        std::FILE* f = std::fopen(log.c_str(), "r");
        char buf[512] = {};
        if (f) {
            const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            buf[n] = 0;
            std::fclose(f);
        }
        std::fprintf(stderr, "xdotool status %d: %s\n", status, buf);
    }
    ::unlink(log.c_str());
    return status == 0;
}

// ---- plotview ----------------------------------------------------------------

std::vector<std::string> run_env(const e2e::Sandbox& sb, const std::string& display,
                                 const std::vector<std::string>& extra) {
    std::vector<std::string> env = {"PATH=" + sb.dir() + "/bin:/usr/bin:/bin",
                                    "PLOTVIEW_PRN=" + sb.path("PRN"), "TMPDIR=" + sb.path("tmp"),
                                    "SANDBOX=" + sb.dir()};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    for (char** e = environ; *e; ++e)
        for (const char* keep : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "HOME="})
            if (std::strncmp(*e, keep, std::strlen(keep)) == 0) env.push_back(*e);
    // No session bus: SDL would otherwise try to start one (dbus-launch) for
    // every run, and leave it running where dbus-x11 is installed.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    // NAME=value replaces NAME; a bare NAME removes it.
    for (const auto& x : extra) {
        const std::string key = x.substr(0, x.find('=')) + "=";
        for (auto it = env.begin(); it != env.end();) it = it->rfind(key, 0) == 0 ? env.erase(it) : it + 1;
        if (x.find('=') != std::string::npos) env.push_back(x);
    }
    return env;
}

Run::Run(const e2e::Sandbox& sb, const std::vector<std::string>& args, const std::string& display,
         const std::vector<std::string>& env, int stdin_fd)
    : sb_(sb),
      child_(
          [&] {
              // Run directly (not under timeout(1)), so that it dies with the test.
              std::vector<std::string> a = {PLOTVIEW_BIN};
              a.insert(a.end(), args.begin(), args.end());
              return a;
          }(),
          run_env(sb, display, env), sb.dir(), stdin_fd, sb.path(".wout"), sb.path(".werr")) {}

const std::string& Run::out() const {
    out_ = sb_.read(".wout");
    return out_;
}

std::string Run::err() const { return sb_.read(".werr"); }

unsigned long keys_at_end_prompt(XServer& x, Run& run, const std::string& title, const std::string& keys) {
    const unsigned long win = x.find_window(title, std::chrono::seconds(30));
    if (!win) {
        ADD_FAILURE() << "no window: " << run.err();
        return 0;
    }
    const std::string& prompt = prompts::end;
    auto at_prompt = [&] {
        const std::string& out = run.out();
        return out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0;
    };
    if (!wait_until(at_prompt, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no end prompt: " << run.out();
        return 0;
    }
    if (!x.key(win, {keys})) {
        ADD_FAILURE() << "xdotool failed";
        return 0;
    }
    return win;
}

}  // namespace xw
