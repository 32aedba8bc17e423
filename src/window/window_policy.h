// Choices the window makes from its surroundings, kept apart from SDL so
// that they can be checked in process: which video drivers to try, the
// scale for a desktop, the title text. Relies on nothing.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace win {

// The video drivers to try, in SDL's order, from the values of DISPLAY,
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SDL_VIDEODRIVER (any may be null):
// the request when one is made, otherwise only drivers that can work, so
// that SDL never tries one that would just complain on standard error
// (Wayland without a runtime folder). Empty when none can.
std::string video_drivers(const char* display, const char* wayland, const char* runtime_dir,
                          const char* requested);

// Largest whole scale k at which a window of 640k x 400k plus its
// decorations (deco_w, deco_h in all) takes at most 90 % of the usable
// desktop in each direction; at least 1.
int desktop_scale(int usable_w, int usable_h, int deco_w, int deco_h);

// The window title for a command file name: bytes that are not UTF-8, and
// control characters, shown as "?".
std::string title_text(const std::string& name);

// A title from title_text in the ICCCM text forms that every X client reads
// (WM_NAME): STRING (Latin-1) when every character is Latin-1, otherwise
// COMPOUND_TEXT with the other characters in UTF-8 segments (ESC % G ...
// ESC % @), as Xlib itself writes them. *latin1 tells which.
std::string icccm_title(const std::string& utf8_title, bool* latin1);

// The rows a line of standard error takes at the foot of the window: cut
// into rows of cols characters, at most rows of them. A longer line keeps
// the start of its first row and its end, where the reason is, with "..."
// between them.
std::vector<std::string> note_rows(const std::string& line, std::size_t cols, std::size_t rows);

}  // namespace win
