// Xlib's I/O errors taken over: a lost connection is noted and the call that
// met it is left (see window_sdl.cpp); Xlib's own way, exit, is never taken
// while plotview can go on. Relies on dlopen/dlsym of libX11.so.6 and
// pthread_self; limits: the handlers are process-wide, as Xlib's are.
#include "window/x11_lost.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "host/dynlib.h"
#include "window/opener.h"
#include "window/window_state.h"

namespace win::xio {

namespace {

using IoHandler = int (*)(Display*);
using ExitHandler = void (*)(Display*, void*);

// The module's state: written before the handlers can run, except lost.
struct XioState {
    pthread_t main_thread{};
    IoHandler (*set_io_handler)(IoHandler) = nullptr;
    void (*set_exit_handler)(Display*, ExitHandler, void*) = nullptr;  // libX11 1.7 and later
    std::atomic<Display*> kept{nullptr};
    std::atomic<bool> lost{false};
} xio_state;

// Xlib calls the exit handler after the I/O handler; returning from both
// leaves the connection dead and every later call on it failing.
extern "C" void stay(Display*, void*) {}

extern "C" int on_io_error(Display* d) {
    xio_state.lost = true;
    // The opener's thread stays here for good: the main thread takes it as
    // no window.
    if (!pthread_equal(pthread_self(), xio_state.main_thread)) opener::park();
    if (d && d == xio_state.kept.load()) {
        leave_sdl();  // does not return while a call of ours is in SDL
        // Outside one (never, by design): Xlib may return where it can.
        if (xio_state.set_exit_handler) return 0;
    }
    end_after_loss();  // Xlib would exit once this returned
}

}  // namespace

void note_main_thread() { xio_state.main_thread = pthread_self(); }

void take_io_errors() {
    // Loaded here, before SDL loads it, so that the handler is in place
    // before the first connection exists. Never closed. Called again once
    // SDL has started, in case it set a handler of its own.
    if (!xio_state.set_io_handler) {
        void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!h || !dynlib::resolve(h, "XSetIOErrorHandler", &xio_state.set_io_handler)) return;
        dynlib::resolve(h, "XSetIOErrorExitHandler", &xio_state.set_exit_handler);
    }
    xio_state.set_io_handler(on_io_error);
}

void keep(void* display) {
    auto* d = static_cast<Display*>(display);
    if (xio_state.set_exit_handler && d) xio_state.set_exit_handler(d, stay, nullptr);
    xio_state.kept = d;
}

bool lost() { return xio_state.lost.load(); }

}  // namespace win::xio
