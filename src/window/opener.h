// Bringing the window up in the background: SDL2 loaded and started and the
// window made (hidden) on a thread of its own while the file is drawn.
// Relies on sdl_loader and std::thread; limits: one window, opened once.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "window/sdl_loader.h"

namespace win::opener {

// Starts opening with the given video drivers (SDL_VIDEODRIVER's form; null:
// SDL's own choice); display names the display for the time-limit message.
// The window is made at the scale that desktop_scale gives without
// decorations (a hidden window has none yet).
void begin(const char* driver_list, const char* display);

struct Opened {
    const sdl::Api* api;
    SDL_Window* window;  // hidden; the caller shows it
};

enum class Result { pending, ready, none };

// The opened window once ready. With wait, waits while the opening is within
// its time limit (2 s from begin). Past the limit it is given up: one line
// on standard error, and none from then on.
// A stop of the process does not count: the limit starts again when it
// continues. A thread left inside a library (given up, or its connection
// lost while opening) makes the run end without library teardown.
Result take(bool wait, Opened* out);

// Called on the opener's thread when its display connection was lost where
// Xlib would exit: the opening has failed and the thread never returns.
[[noreturn]] void park();

}  // namespace win::opener
