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
    w.title = title_text(w.caption);
    w.icccm_title = icccm_title(w.title, &w.title_latin1);
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    w.saved_ctype = now ? now : "C";
}

void restore_ctype() {
    if (w.ctype_changed) std::setlocale(LC_CTYPE, w.saved_ctype.c_str());
    w.ctype_changed = false;
}

void apply_title() {
    w.ctype_changed = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    w.api->SetWindowTitle(w.window, w.title.c_str());
    restore_ctype();
    set_icccm_title(*w.api, w.window, w.icccm_title, w.title_latin1);
}

void set_icon() {
    SDL_Surface* s = w.api->CreateRGBSurfaceWithFormat(0, icon::size, icon::size, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_MUSTLOCK(s) && w.api->LockSurface(s) != 0) {
        w.api->FreeSurface(s);
        return;
    }
    for (int y = 0; y < icon::size; ++y) {
        std::uint32_t* row = target_row(s, y);
        for (int x = 0; x < icon::size; ++x) {
            const unsigned char c = icon::pixels[y][x];
            row[x] = c == icon::clear ? 0u : 0xFF000000u | gfx::rgb[c & 7];
        }
    }
    if (SDL_MUSTLOCK(s)) w.api->UnlockSurface(s);
    w.api->SetWindowIcon(w.window, s);
    w.api->FreeSurface(s);
}

}  // namespace win
