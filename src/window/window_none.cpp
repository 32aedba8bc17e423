// Stand-in for the window in a build without SDL2: there is no window, the
// screen lives in memory only and keys come from standard input alone.
// Relies on nothing.
#include "window/window.h"

namespace win {

const present::Presenter* presenter() { return nullptr; }

}  // namespace win
