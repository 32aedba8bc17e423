// Stand-in for the window in a build without SDL2: there is no window, the
// screen lives in memory only and keys come from standard input alone.
// Relies on nothing; every call does nothing.
#include "platform/window.h"

namespace win {

void set_caption(const char*) {}
bool open() { return false; }
void tick() {}

}  // namespace win
