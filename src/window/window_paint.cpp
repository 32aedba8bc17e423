// The window's picture: the screen at a whole scale with the text screen and
// the notes over it, painted into the window's surface, only what changed.
// Relies on SDL2's surfaces (32-bit, or a 32-bit staging copy of another depth).
#include <algorithm>
#include <cstddef>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "gfx/font_bitmap.h"
#include "gfx/graphics.h"
#include "window/window_state.h"

namespace win {

// Row y of a 32-bit target.
std::uint32_t* target_row(SDL_Surface* t, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(t->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * t->pitch);
}

namespace {

// The 8 x 16 bitmap face's rows for a byte, or null when it has no glyph.
const std::uint8_t* glyph(unsigned char c) {
    const int i = c - gfx::font::bitmap_first;
    return i >= 0 && i < gfx::font::bitmap_count ? gfx::font::bitmap_glyphs[i] : nullptr;
}

// Fills one k x k block (clipped to the target) in a 32-bit target.
void fill_block(SDL_Surface* t, int x, int y, int k, std::uint32_t v) {
    for (int dy = 0; dy < k; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= t->h) continue;
        std::uint32_t* row = target_row(t, yy);
        for (int dx = 0; dx < k; ++dx) {
            const int xx = x + dx;
            if (xx >= 0 && xx < t->w) row[xx] = v;
        }
    }
}

// Paints an area of the screen, scaled, and the text layer over the picture
// into a 32-bit target; everything is clipped to the target.
void paint(SDL_Surface* t, const present::Area& a) {
    const int k = w.scale;
    const gfx::Screen& s = gfx::screen();
    // Target columns of the area, clipped.
    const int tx0 = std::max(w.ox + a.x0 * k, 0), tx1 = std::min(w.ox + a.x1 * k, t->w);
    if (tx0 >= tx1) return;
    for (int y = a.y0; y < a.y1; ++y) {
        const std::uint8_t* src = s.px[y];
        std::uint32_t* first = nullptr;
        for (int r = 0; r < k; ++r) {
            const int ty = w.oy + y * k + r;
            if (ty < 0 || ty >= t->h) continue;
            std::uint32_t* row = target_row(t, ty);
            if (first) {  // the same screen row again
                std::memcpy(row + tx0, first + tx0, static_cast<std::size_t>(tx1 - tx0) * 4);
                continue;
            }
            first = row;
            for (int x = a.x0; x < a.x1; ++x) {
                const std::uint32_t v = w.colour[src[x] & 7];
                const int tx = w.ox + x * k;
                for (int j = 0; j < k; ++j)
                    if (tx + j >= tx0 && tx + j < tx1) row[tx + j] = v;
            }
        }
    }
    // The text screen over it: glyph pixels in white, the ground stays.
    // Cells outside the area are painted again unchanged. The notes take the
    // bottom rows.
    const int note_rows = static_cast<int>(w.notes.size());
    for (int r = 0; r < text_rows; ++r) {
        const int n = r - (text_rows - note_rows);
        const std::string* note = n >= 0 ? &w.notes[static_cast<std::size_t>(n)].text : nullptr;
        for (int c = 0; c < text_cols; ++c) {
            const unsigned char ch =
                note ? (c < static_cast<int>(note->size()) ? static_cast<unsigned char>((*note)[c]) : 0)
                     : w.text.cell[r][c];
            if (note && !ch) break;
            const std::uint8_t* g = ch ? glyph(ch) : nullptr;
            if (!g) continue;
            for (int gy = 0; gy < gfx::font::bitmap_height; ++gy)
                for (int gx = 0; gx < gfx::font::bitmap_width; ++gx)
                    if (g[gy] & (0x80 >> gx))
                        fill_block(t, w.ox + (c * gfx::font::bitmap_width + gx) * k,
                                   w.oy + (r * gfx::font::bitmap_height + gy) * k, k,
                                   w.text_colour);
        }
    }
}

}  // namespace

bool acquire_surface() {
    if (w.surface) return true;
    w.surface = w.api->GetWindowSurface(w.window);
    if (!w.surface) return false;
    const SDL_PixelFormat* f = w.surface->format;
    if (w.staging) {
        w.api->FreeSurface(w.staging);
        w.staging = nullptr;
    }
    if (f->BytesPerPixel != 4) {
        w.staging = w.api->CreateRGBSurfaceWithFormat(0, w.surface->w, w.surface->h, 32,
                                                   SDL_PIXELFORMAT_XRGB8888);
        if (!w.staging) return false;
        f = w.staging->format;
    }
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t c = gfx::rgb[i];
        w.colour[i] = w.api->MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                 static_cast<Uint8>(c));
    }
    w.text_colour = w.api->MapRGB(f, 255, 255, 255);
    w.scale = present::fit_scale(w.surface->w, w.surface->h);
    w.ox = (w.surface->w - gfx::width * w.scale) / 2;
    w.oy = (w.surface->h - gfx::height * w.scale) / 2;
    w.geometry_changed = true;
    return true;
}

void present() {
    if (!acquire_surface()) return;
    SDL_Surface* t = w.staging ? w.staging : w.surface;
    // A new surface or a changed text screen: everything; otherwise only
    // what the drawing changed since the last present.
    const bool all = w.geometry_changed || w.text.dirty;
    present::Area area;
    bool paint_area = true;
    if (all)
        w.shown.take_all();
    else
        paint_area = w.shown.changed_area(&area);
    if (paint_area) {
        if (SDL_MUSTLOCK(t) && w.api->LockSurface(t) != 0) return;
        if (w.geometry_changed) w.api->FillRect(t, nullptr, w.api->MapRGB(t->format, 0, 0, 0));
        paint(t, area);
        if (SDL_MUSTLOCK(t)) w.api->UnlockSurface(t);
    }
    const int k = w.scale;
    SDL_Rect r{w.ox + area.x0 * k, w.oy + area.y0 * k, (area.x1 - area.x0) * k, (area.y1 - area.y0) * k};
    const SDL_Rect whole{0, 0, w.surface->w, w.surface->h};
    const bool on_surface = w.api->IntersectRect(&r, &whole, &r);
    if (w.staging && w.geometry_changed) {
        w.api->UpperBlit(w.staging, nullptr, w.surface, nullptr);
    } else if (w.staging && paint_area && on_surface) {
        SDL_Rect dst = r;
        w.api->UpperBlit(w.staging, &r, w.surface, &dst);
    }
    if (w.geometry_changed || w.exposed)
        w.api->UpdateWindowSurface(w.window);
    else if (paint_area && on_surface)
        w.api->UpdateWindowSurfaceRects(w.window, &r, 1);
    w.geometry_changed = w.exposed = false;
    w.text.dirty = false;
    w.shown_draws = gfx::draw_count;
}

// While drawing, presents take at most a twentieth of the time: on a slow
// display (or a busy X server) the picture is refreshed less often than 60
// times a second rather than slowing the drawing down.
void timed_present() {
    const Uint64 start = w.api->GetPerformanceCounter();
    present();
    // In microseconds: whole milliseconds would round a 1.9 ms present down
    // to 1 and let presents take a tenth of the time.
    const Uint64 took_us = (w.api->GetPerformanceCounter() - start) * 1000000 / w.api->GetPerformanceFrequency();
    w.next_present = w.api->GetTicks64() + std::max<Uint64>(16, (19 * took_us + 999) / 1000);
}

bool changed() {
    return w.geometry_changed || w.exposed || w.text.dirty || w.shown_draws != gfx::draw_count ||
           !w.surface;
}

}  // namespace win
