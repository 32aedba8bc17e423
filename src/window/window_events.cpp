// The window's events: keys into the queue, its own keys (full screen,
// close), resizes and exposures, and standard error's lines as notes.
// Relies on SDL2's event queue; limits: only printable ASCII, Return, Enter,
// Backspace, Tab and Escape are keys.
#include "host/timings.h"
#include "window/window_policy.h"
#include "window/window_state.h"
#include "window/x11_lost.h"

namespace win {

namespace {

int key_of(const SDL_KeyboardEvent& k) {
    switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: return -1;
    }
}

void toggle_fullscreen() {
    const bool full = (shown_window.api->GetWindowFlags(shown_window.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // The desktop's own mode: the picture stays at a whole scale, letterboxed
    // in the surface as in any other window size.
    shown_window.api->SetWindowFullscreen(shown_window.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    shown_window.surface = nullptr;
}

// The window's own keys, as desktop programs have them; true when taken.
bool window_key(const SDL_KeyboardEvent& k) {
    const Uint16 mod = k.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    const SDL_Keycode sym = k.keysym.sym;
    if (sym == SDLK_F11 || (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        if (!k.repeat) toggle_fullscreen();
        return true;
    }
    if (ctrl && !alt && (sym == SDLK_q || sym == SDLK_w)) {
        shown_window.closed = true;  // as closing the window
        return true;
    }
    return false;
}

}  // namespace

// Takes every waiting event: keys into the queue, resizes and exposures
// noted, a close request remembered.
void pump() {
    SDL_Event e;
    while (!xio::lost() && shown_window.api->PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: shown_window.closed = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: shown_window.closed = true; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: shown_window.surface = nullptr; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: shown_window.exposed = true; break;
            default: break;
            }
            break;
        case SDL_TEXTINPUT:
            // Printable ASCII as its bytes; other characters have no key code here.
            for (const char* p = e.text.text; *p; ++p) {
                const auto c = static_cast<unsigned char>(*p);
                if (c >= 0x20 && c < 0x7F) shown_window.keys.push(c);
            }
            break;
        case SDL_KEYDOWN: {
            if (window_key(e.key)) break;
            const int k = key_of(e.key);
            if (k >= 0) shown_window.keys.push(static_cast<unsigned char>(k));
            break;
        }
        default: break;
        }
    }
}

// Notes whose time is up leave the text layer.
void expire_notes(Uint64 now) {
    while (!shown_window.notes.empty() && shown_window.notes.front().until <= now) {
        shown_window.notes.pop_front();
        shown_window.text.dirty = true;
    }
}

// Standard error's bytes: each line becomes up to max_notes rows of notes
// (printable ASCII). A line's middle is dropped as it arrives once it is
// longer than the rows can show, so that its start and end remain.
void observe_errors(const char* bytes, std::size_t n) {
    if (shown_window.gone) return;
    constexpr std::size_t tail = text_cols * (max_notes - 1), keep = text_cols * max_notes + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c != '\n') {
            shown_window.partial_note.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
            // Longer than the rows stay: the first row and the end are kept.
            if (shown_window.partial_note.size() > 2 * keep)
                shown_window.partial_note.erase(keep - tail, shown_window.partial_note.size() - keep);
            continue;
        }
        const Uint64 until = shown_window.api->GetTicks64() + static_cast<Uint64>(timings::shortened(timings::note_ms));
        for (std::string& row : note_rows(shown_window.partial_note, text_cols, max_notes)) {
            if (shown_window.notes.size() == max_notes) shown_window.notes.pop_front();
            shown_window.notes.push_back({std::move(row), until});
        }
        shown_window.partial_note.clear();
        shown_window.text.dirty = true;
    }
}

}  // namespace win
