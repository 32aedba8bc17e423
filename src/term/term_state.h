// The terminal presenter's record and the picture writer's functions.
// Relies on the choice, the query's sieve, the text screen and the screen;
// limits: one terminal, standard output.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "gfx/graphics.h"
#include "present/presenter.h"
#include "term/term_choice.h"
#include "term/terminal_query.h"
#include "term/text_below.h"

namespace term {

enum class Mode { before_start, window, terminal, none };

struct TermState {
    const present::Presenter* window = nullptr;
    Mode mode = Mode::before_start;
    bool utf8 = true;  // the locale's characters are UTF-8 (else 7-bit only is sent)
    Choice choice;
    int asked_cell_w = 0, asked_cell_h = 0;  // from the terminal's answer
    int graphics_w = 0, graphics_h = 0;      // the largest sixel image it takes
    AnswerSieve late;                        // takes out an answer that comes late
    TextBelow text;
    // The last lines written on standard error (the same terminal), kept
    // below the picture and written again with it.
    std::mutex messages_lock;
    std::string messages;
    int message_lines = 0;
    // The picture as last written (the writer's while it works).
    int picture_rows = 0;                   // 0: none yet
    std::uint32_t shown_draws = 0;          // gfx::draw_count it shows
    long long next_update_ms = 0;           // earliest update while drawing
    long long next_resize_ms = 0;           // earliest redraw for a resize at a prompt
    // A resize, from the signal handler.
    std::atomic<bool> resized{false};
    int wake_pipe[2] = {-1, -1};
    // What the terminating signals' clean-up writes while a picture is being
    // written (it ends the image and puts the cursor back below it).
    std::atomic<bool> writing{false};
    std::atomic<bool> stop_pending{false};  // Ctrl-Z came while writing
    char restore[64] = {};
    std::atomic<int> restore_len{0};
    // The writer thread: encodes and writes one picture at a time.
    std::mutex lock;
    std::condition_variable changed;
    bool job = false, busy = false;
    bool job_full = false;
    gfx::Screen job_screen{};
    bool writer_started = false;
};
// Never destroyed: the writer and the signal handler may reach it at exit.
extern TermState& term_view;

// Picture writer (term_show.cpp).
void start_writer();
void wait_idle();
// Shows the screen now on the calling thread (full: the whole terminal
// redrawn; else the picture only, the text left as it is).
void show_now(bool full);
// Hands the screen to the writer thread; false when it is still busy.
bool show_in_background(bool full);

// The kept messages and their lines (term_presenter.cpp).
std::string kept_messages(int* lines);

}  // namespace term
