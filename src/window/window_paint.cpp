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
    const int k = shown_window.scale;
    const gfx::Screen& s = gfx::screen();
    // Target columns of the area, clipped.
    const int tx0 = std::max(shown_window.ox + a.x0 * k, 0), tx1 = std::min(shown_window.ox + a.x1 * k, t->w);
    if (tx0 >= tx1) return;
    for (int y = a.y0; y < a.y1; ++y) {
        const std::uint8_t* src = s.px[y];
        std::uint32_t* first = nullptr;
        for (int r = 0; r < k; ++r) {
            const int ty = shown_window.oy + y * k + r;
            if (ty < 0 || ty >= t->h) continue;
            std::uint32_t* row = target_row(t, ty);
            if (first) {  // the same screen row again
                std::memcpy(row + tx0, first + tx0, static_cast<std::size_t>(tx1 - tx0) * 4);
                continue;
            }
            first = row;
            for (int x = a.x0; x < a.x1; ++x) {
                const std::uint32_t v = shown_window.colour[src[x] & 7];
                const int tx = shown_window.ox + x * k;
                for (int j = 0; j < k; ++j)
                    if (tx + j >= tx0 && tx + j < tx1) row[tx + j] = v;
            }
        }
    }
    // The text screen over it: glyph pixels in white, the ground stays.
    // Cells outside the area are painted again unchanged. The notes take the
    // bottom rows.
    const int note_rows = static_cast<int>(shown_window.notes.size());
    for (int r = 0; r < text_rows; ++r) {
        const int n = r - (text_rows - note_rows);
        const std::string* note = n >= 0 ? &shown_window.notes[static_cast<std::size_t>(n)].text : nullptr;
        for (int c = 0; c < text_cols; ++c) {
            const unsigned char ch =
                note ? (c < static_cast<int>(note->size()) ? static_cast<unsigned char>((*note)[c]) : 0)
                     : shown_window.text.cell[r][c];
            if (note && !ch) break;
            const std::uint8_t* g = ch ? glyph(ch) : nullptr;
            if (!g) continue;
            for (int gy = 0; gy < gfx::font::bitmap_height; ++gy)
                for (int gx = 0; gx < gfx::font::bitmap_width; ++gx)
                    if (g[gy] & (0x80 >> gx))
                        fill_block(t, shown_window.ox + (c * gfx::font::bitmap_width + gx) * k,
                                   shown_window.oy + (r * gfx::font::bitmap_height + gy) * k, k,
                                   shown_window.text_colour);
        }
    }
}

}  // namespace

bool acquire_surface() {
    if (shown_window.surface) return true;
    shown_window.surface = shown_window.api->GetWindowSurface(shown_window.window);
    if (!shown_window.surface) return false;
    const SDL_PixelFormat* f = shown_window.surface->format;
    if (shown_window.staging) {
        shown_window.api->FreeSurface(shown_window.staging);
        shown_window.staging = nullptr;
    }
    if (f->BytesPerPixel != 4) {
        shown_window.staging = shown_window.api->CreateRGBSurfaceWithFormat(0, shown_window.surface->w, shown_window.surface->h, 32,
                                                   SDL_PIXELFORMAT_XRGB8888);
        if (!shown_window.staging) return false;
        f = shown_window.staging->format;
    }
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t c = gfx::rgb[i];
        shown_window.colour[i] = shown_window.api->MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                 static_cast<Uint8>(c));
    }
    shown_window.text_colour = shown_window.api->MapRGB(f, 255, 255, 255);
    shown_window.scale = present::fit_scale(shown_window.surface->w, shown_window.surface->h);
    shown_window.ox = (shown_window.surface->w - gfx::width * shown_window.scale) / 2;
    shown_window.oy = (shown_window.surface->h - gfx::height * shown_window.scale) / 2;
    shown_window.geometry_changed = true;
    return true;
}

void present() {
    if (!acquire_surface()) return;
    SDL_Surface* t = shown_window.staging ? shown_window.staging : shown_window.surface;
    // A new surface or a changed text screen: everything; otherwise only
    // what the drawing changed since the last present.
    const bool all = shown_window.geometry_changed || shown_window.text.dirty;
    present::Area area;
    bool paint_area = true;
    if (all)
        shown_window.shown.take_all();
    else
        paint_area = shown_window.shown.changed_area(&area);
    if (paint_area) {
        if (SDL_MUSTLOCK(t) && shown_window.api->LockSurface(t) != 0) return;
        if (shown_window.geometry_changed) shown_window.api->FillRect(t, nullptr, shown_window.api->MapRGB(t->format, 0, 0, 0));
        paint(t, area);
        if (SDL_MUSTLOCK(t)) shown_window.api->UnlockSurface(t);
    }
    const int k = shown_window.scale;
    SDL_Rect r{shown_window.ox + area.x0 * k, shown_window.oy + area.y0 * k, (area.x1 - area.x0) * k, (area.y1 - area.y0) * k};
    const SDL_Rect whole{0, 0, shown_window.surface->w, shown_window.surface->h};
    const bool on_surface = shown_window.api->IntersectRect(&r, &whole, &r);
    if (shown_window.staging && shown_window.geometry_changed) {
        shown_window.api->UpperBlit(shown_window.staging, nullptr, shown_window.surface, nullptr);
    } else if (shown_window.staging && paint_area && on_surface) {
        SDL_Rect dst = r;
        shown_window.api->UpperBlit(shown_window.staging, &r, shown_window.surface, &dst);
    }
    if (shown_window.geometry_changed || shown_window.exposed)
        shown_window.api->UpdateWindowSurface(shown_window.window);
    else if (paint_area && on_surface)
        shown_window.api->UpdateWindowSurfaceRects(shown_window.window, &r, 1);
    shown_window.geometry_changed = shown_window.exposed = false;
    shown_window.text.dirty = false;
    shown_window.shown_draws = gfx::draw_count;
}

// While drawing, presents take at most a twentieth of the time: on a slow
// display (or a busy X server) the picture is refreshed less often than 60
// times a second rather than slowing the drawing down.
void timed_present() {
    const Uint64 start = shown_window.api->GetPerformanceCounter();
    present();
    // In microseconds: whole milliseconds would round a 1.9 ms present down
    // to 1 and let presents take a tenth of the time.
    const Uint64 took_us = (shown_window.api->GetPerformanceCounter() - start) * 1000000 / shown_window.api->GetPerformanceFrequency();
    shown_window.next_present = shown_window.api->GetTicks64() + std::max<Uint64>(16, (19 * took_us + 999) / 1000);
}

bool changed() {
    return shown_window.geometry_changed || shown_window.exposed || shown_window.text.dirty || shown_window.shown_draws != gfx::draw_count ||
           !shown_window.surface;
}

}  // namespace win
