// Presenter of the screen in the terminal when there is no window: picture at
// the top, the console's text below. Relies on the presenter and console hooks;
// it hands every turn to the window's presenter while a window is shown or opening.
#pragma once

#include "gfx/graphics.h"
#include "present/presenter.h"

namespace term {

// The presenter main installs; window may be null (a build without one).
// Standard output that is not a terminal is left as it is, byte for byte.
const present::Presenter* presenter(const present::Presenter* window);

}  // namespace term
