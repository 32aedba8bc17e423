// The window's title (SDL's, and the ICCCM forms older X clients read) and
// its icon in the screen's colours. Relies on SDL2 and x11_title; limits:
// the title is made before SDL is called, so that nothing here holds what
// needs destroying while SDL runs (see window_sdl.cpp).
#include <clocale>
#include <cstdint>

#include "gfx/graphics.h"
#include "window/icon_data.h"
#include "window/window_policy.h"
#include "window/window_state.h"
#include "window/x11_title.h"

namespace win {

// X11 converts window titles by the C library's character type locale, which
// this program leaves at "C", where the em dash of the title cannot be
// represented (the title property would be left unset). A UTF-8 character
// type is set only while a title is handed over.
void prepare_title() {
    shown_window.title = title_text(shown_window.caption);
    shown_window.icccm_title = icccm_title(shown_window.title, &shown_window.title_latin1);
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    shown_window.saved_ctype = now ? now : "C";
}

void restore_ctype() {
    if (shown_window.ctype_changed) std::setlocale(LC_CTYPE, shown_window.saved_ctype.c_str());
    shown_window.ctype_changed = false;
}

void apply_title() {
    shown_window.ctype_changed = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    shown_window.api->SetWindowTitle(shown_window.window, shown_window.title.c_str());
    restore_ctype();
    set_icccm_title(*shown_window.api, shown_window.window, shown_window.icccm_title, shown_window.title_latin1);
}

void set_icon() {
    SDL_Surface* s = shown_window.api->CreateRGBSurfaceWithFormat(0, icon::size, icon::size, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_MUSTLOCK(s) && shown_window.api->LockSurface(s) != 0) {
        shown_window.api->FreeSurface(s);
        return;
    }
    for (int y = 0; y < icon::size; ++y) {
        std::uint32_t* row = target_row(s, y);
        for (int x = 0; x < icon::size; ++x) {
            const unsigned char c = icon::pixels[y][x];
            row[x] = c == icon::clear ? 0u : 0xFF000000u | gfx::rgb[c & 7];
        }
    }
    if (SDL_MUSTLOCK(s)) shown_window.api->UnlockSurface(s);
    shown_window.api->SetWindowIcon(shown_window.window, s);
    shown_window.api->FreeSurface(s);
}

}  // namespace win
