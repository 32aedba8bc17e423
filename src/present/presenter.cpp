// The presenter hub: forwards the renderer's start and turns to the one
// presenter installed, and keeps whether its viewer has been closed.
#include "present/presenter.h"

#include <cctype>
#include <cstdlib>

#include "gfx/graphics.h"
#include "run/run_lines.h"

namespace present {

namespace {

struct Hub {
    const Presenter* presenter = nullptr;
    bool closed = false;  // the presenter's viewer has been closed
    int page = 1;         // of the file named by the caption
} hub;

void started() {
    hub.closed = false;
    if (hub.presenter) hub.presenter->start();
}

const gfx::Observer observer{started, turn};

}  // namespace

void set_presenter(const Presenter* presenter) {
    hub.presenter = presenter;
    gfx::set_observer(presenter ? &observer : nullptr);
}

void set_caption(const char* name) {
    hub.page = 1;
    if (hub.presenter) hub.presenter->caption(name);
}

void next_page() {
    ++hub.page;
    if (hub.presenter && hub.presenter->page) hub.presenter->page(hub.page);
}

bool viewer_closed() { return hub.closed; }

bool viewer_gone() { return hub.presenter && hub.presenter->gone && hub.presenter->gone(); }

bool viewer_shows() { return hub.presenter && hub.presenter->shows && hub.presenter->shows(); }

void settle() {
    if (hub.presenter && hub.presenter->settle) hub.presenter->settle();
}

const char* why_not_shown() {
    return hub.presenter && hub.presenter->not_shown ? hub.presenter->not_shown() : "";
}

const char* requested_video_driver() {
    static const char* const driver = std::getenv("SDL_VIDEODRIVER");
    return driver;
}

bool headless_on_purpose() {
    // Compared case-blind, as SDL compares driver names.
    auto named = [](const char* a, const char* b) {
        for (; *a && *b; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) != *b) return false;
        return *a == *b;
    };
    const char* driver = requested_video_driver();
    return driver && (named(driver, "dummy") || named(driver, "offscreen"));
}

void turn() {
    if (hub.presenter && !hub.presenter->tick()) {
        hub.closed = true;
        pv::stop_drawing();
    }
}

}  // namespace present
