// The presenter hub: the one place that knows what shows the screen (a
// desktop window, the terminal picture, or nothing) and answers for it.
// Relies on the renderer's observer hook and the engine's stop request;
// one presenter at a time.
#pragma once

namespace present {

// Something that shows the screen, driven from here and knowing the screen
// only through the renderer. Without one nothing is shown.
struct Presenter {
    void (*start)();                    // the screen is up: begin showing it
    bool (*tick)();                     // a turn now and then while drawing; false
                                        // once the viewer has been closed
    void (*caption)(const char* name);  // names what is shown (the command file)
    // The picture waits for keys: the viewer is settled, shown or given up
    // (within the presenter's own time limit). May be null.
    void (*settle)() = nullptr;
    // Why the screen is not shown (no window and no terminal picture): a short
    // reason, "" when there is none to tell; null while it is shown. May be null.
    const char* (*not_shown)() = nullptr;
    // True once the viewer has gone on its own (its display lost): it has
    // told so, and the run goes on as without one. May be null.
    bool (*gone)() = nullptr;
    // True while a viewer of its own shows the screen and takes keys (a
    // window), so that the terminal is not the one the user looks at. May be null.
    bool (*shows)() = nullptr;
    // The page of the named file now drawn (1 from its caption on). May be null.
    void (*page)(int number) = nullptr;
};
void set_presenter(const Presenter* presenter);

// Lets the presenter settle (before the end-of-run prompt tells whether
// there is a window).
void settle();

// Why the screen is not shown, as the presenter tells: null while it is
// shown; "" without a presenter or a reason.
const char* why_not_shown();

// Names what is shown, for the presenter: a command file, from its first
// page on.
void set_caption(const char* name);

// The next page of the file named is being drawn (after a page break).
void next_page();

// The presenter's turn (also given by the renderer every 1024th drawing
// call): once its viewer is closed, the engine is asked to stop drawing.
void turn();

// True once the presenter reported that its viewer was closed: the run
// driver then ends the run.
bool viewer_closed();

// True once the presenter's viewer has gone without being closed (its
// display lost); the run goes on without it.
bool viewer_gone();

// True while a viewer of the presenter's own (a window) shows the screen.
bool viewer_shows();

// SDL_VIDEODRIVER, read once: the video driver the user asked for, or null.
const char* requested_video_driver();

// True when the run is headless on purpose (SDL_VIDEODRIVER dummy or
// offscreen, as tests and scripts set it): no window is opened, and nothing
// is reported about the missing picture.
bool headless_on_purpose();

}  // namespace present
