// Presenter of the in-memory screen in the terminal, for runs without a
// window: the picture at the top, the console's text screen below it.
// Relies on the graphics layer's presenter hook and the console's hooks; it
// hands everything to the window's presenter while a window is shown or
// opening, and takes over when there is none (or it is given up).
#pragma once

#include "gfx/graphics.h"

namespace term {

// The presenter main installs; window may be null (a build without one).
// Standard output that is not a terminal is left as it is, byte for byte.
const gfx::Presenter* presenter(const gfx::Presenter* window);

}  // namespace term
