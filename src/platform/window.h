// Presenter of the in-memory screen: a desktop window that shows it, with the
// console's text screen over it, and passes the window's keys to the console.
// Only the graphics layer calls it; nothing else knows whether a window exists.
#pragma once

namespace win {

// The name of what is shown (the command file), for the window title.
void set_caption(const char* name);

// Opens the window when a display can be used; false leaves the run headless
// (no display, SDL_VIDEODRIVER dummy or offscreen, or a build without SDL).
bool open();

// Called by the drawing calls every few hundred calls: at most about 60 times
// a second it handles the window's events (a close ends the run, keys are kept
// for the console) and shows the screen when it has changed.
void tick();

}  // namespace win
