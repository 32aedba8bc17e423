// The window title in the ICCCM forms (WM_NAME, WM_ICON_NAME as STRING or
// COMPOUND_TEXT) that X clients such as xdotool and older window managers
// read; SDL writes WM_NAME in the locale's encoding only. Relies on SDL's
// window information and on the libX11 that SDL has already loaded.
#pragma once
#include <string>

#include "window/sdl_loader.h"

namespace win {

// Sets both properties on an X11 window to icccm_text (icccm_title's form of
// the title; latin1 as it reports); does nothing on other systems. Holds
// nothing that needs destroying while it calls Xlib (see window_sdl.cpp).
void set_icccm_title(const sdl::Api& api, SDL_Window* window, const std::string& icccm_text, bool latin1);

}  // namespace win
