// The desktop window's record and the parts of it that paint, take events
// and keep standard error's notes. Relies on SDL2's functions through the
// loader and on the console's text screen.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "present/shown_copy.h"
#include "window/sdl_loader.h"
#include "window/text_screen.h"

namespace win {

// ---- Keys typed into the window --------------------------------------------

// Every key is kept, in order, however long the drawing keeps the console
// from reading them.
struct KeyQueue {
    std::deque<unsigned char> key;
    void push(unsigned char k) { key.push_back(k); }
    int pop() {
        if (key.empty()) return -1;
        const int k = key.front();
        key.pop_front();
        return k;
    }
};

// ---- The window --------------------------------------------------------------

struct Window {
    const sdl::Api* api = nullptr;    // SDL2's functions, once loaded
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;   // the window's own; gone after a resize
    SDL_Surface* staging = nullptr;   // 32-bit copy for surfaces of other depths
    int scale = 1, ox = 0, oy = 0;    // picture placement in the surface
    std::uint32_t colour[8] = {};     // the eight colours in the surface's format
    std::uint32_t text_colour = 0;
    std::uint32_t shown_draws = 0;    // gfx::draw_count when last shown
    // The screen as last shown, to find what changed since: a present sends
    // only that area to the display, which keeps presents cheap while a file
    // draws.
    present::ShownCopy shown;
    bool geometry_changed = true;     // the whole surface must be repainted
    bool exposed = false;             // the window needs its surface again
    bool closed = false;
    bool gone = false;                // the display was lost: SDL is not called again
    bool opening = false;             // the opener is at work
    Uint64 last_tick = 0;             // ms: events last handled while drawing
    Uint64 next_present = 0;          // ms: earliest present while drawing
    std::string caption;
    // The title in the forms it is handed over in, made before SDL is
    // called, and the character type locale to return to meanwhile.
    std::string title, icccm_title, saved_ctype;
    bool title_latin1 = true;
    bool ctype_changed = false;       // the title's UTF-8 character type is set
    // Where a call into SDL leaves to when the display is lost under it
    // (window_sdl.cpp); armed while one runs.
    std::jmp_buf way_out;
    bool way_out_armed = false;
    TextScreen text;
    KeyQueue keys;
    // Lines written on standard error, shown at the bottom of the text layer
    // until their time is up.
    struct Note {
        std::string text;
        Uint64 until;  // ms
    };
    std::deque<Note> notes;
    std::string partial_note;         // a line not yet ended (its middle dropped when long)
    std::string display;              // the display's name, for the message of its loss
};
// Never destroyed: standard error may still be written (and reach the
// notes) while the process exits.
extern Window& shown_window;

constexpr std::size_t max_notes = 4;

// Title and icon (window_title.cpp). prepare_title makes the title's forms
// for the caption; apply_title and set_icon call SDL.
void prepare_title();
void apply_title();
void set_icon();
void restore_ctype();

// Painting (window_paint.cpp).
bool acquire_surface();
std::uint32_t* target_row(SDL_Surface* t, int y);
void present();
void timed_present();
bool changed();

// Events and notes (window_events.cpp). pump stops once the display is lost.
void pump();
void expire_notes(Uint64 now);
void observe_errors(const char* bytes, std::size_t n);

// The window's connection was lost under a call into SDL (on the main
// thread): leaves that call for good, when one is running (window_sdl.cpp).
void leave_sdl();

// A connection lost where the run cannot go on (Xlib would exit): the
// copier stopped, the snapshot removed, the terminal restored, one line,
// status 1 (window_sdl.cpp).
[[noreturn]] void end_after_loss();

}  // namespace win
