// Presenter of the in-memory screen: a desktop window that shows it, with the
// console's text screen over it, and passes the window's keys to the console.
// Relies on the presenter hub (present/presenter.h); main installs it.
#pragma once

#include "gfx/graphics.h"
#include "present/presenter.h"

namespace win {

// The window's presenter; null in a build without a window. Its start opens
// the window when a display can be used and otherwise leaves the run headless
// (no display, SDL_VIDEODRIVER dummy or offscreen, SDL2 missing). Its tick,
// at most about 60 times a second, handles the window's events (keys are
// kept for the console) and shows the screen when it has changed; it returns
// false once the window has been closed.
const present::Presenter* presenter();

}  // namespace win
