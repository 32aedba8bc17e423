// The picture writer: encodes the screen for the terminal's size and writes it at
// the top, redrawing the text below or keeping the cursor. Relies on the encoder and
// a writer thread, so that a slow terminal never holds up drawing; one at a time.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/console.h"
#include "host/fd_io.h"
#include "term/picture.h"
#include "term/safe_bytes.h"
#include "term/term_state.h"
#include "term/terminal_query.h"

namespace term {

namespace {

// Rows kept free below the picture: the prompt's line and the line the
// shell's prompt starts on after the run (and a second text line, as the
// name prompt's).
constexpr int text_rows = 3;

// The largest sixel image when the terminal does not say (xterm's default,
// over which it drops the image silently), and the least limit believed
// when reported (below it the answer is absurd: unknown).
constexpr int default_sixel_limit = 1000, least_reported = 64;

PictureRequest request_now() {
    const Size size = terminal_size();
    PictureRequest r;
    r.protocol = term_view.choice.protocol;
    r.tmux = term_view.choice.tmux;
    r.screen = term_view.choice.screen;
    r.truecolor = term_view.choice.truecolor;
    r.braille = term_view.choice.braille;
    r.unicode = term_view.choice.unicode;
    r.max_cols = size.cols > 0 ? size.cols : 80;
    const int rows = size.rows > 0 ? size.rows : 24;
    int message_lines = 0;
    kept_messages(&message_lines);
    r.max_rows = rows > text_rows + message_lines ? rows - text_rows - message_lines : 1;
    if (size.cols > 0 && size.rows > 0 && sane_cell(size.width / size.cols, size.height / size.rows)) {
        r.cell_w = size.width / size.cols;
        r.cell_h = size.height / size.rows;
    } else {
        r.cell_w = term_view.asked_cell_w;
        r.cell_h = term_view.asked_cell_h;
    }
    // A sixel image larger than the terminal takes is not shown at all; a
    // terminal that does not say takes at least xterm's default.
    if (r.protocol == Protocol::sixel) {
        const bool reported = term_view.graphics_w >= least_reported && term_view.graphics_h >= least_reported;
        r.most_w = reported ? term_view.graphics_w : default_sixel_limit;
        r.most_h = reported ? term_view.graphics_h : default_sixel_limit;
    }
    return r;
}

void set_restore(const std::string& s) {
    const std::size_t n = std::min(s.size(), sizeof term_view.restore);
    std::memcpy(term_view.restore, s.data(), n);
    term_view.restore_len = static_cast<int>(n);
}

// The picture's bytes a chunk at a time. Ctrl-Z in between (deferred by
// the stop hook) ends the image, drops the rest and stops the process, so
// that the shell's lines are text; it is drawn again after it continues.
void write_picture(const std::string& out) {
    constexpr std::size_t chunk = 4096;
    term_view.writing = true;
    for (std::size_t at = 0; at < out.size(); at += chunk) {
        if (term_view.stop_pending) {
            fdio::write_all(STDOUT_FILENO, term_view.restore, static_cast<std::size_t>(term_view.restore_len.load()));
            break;
        }
        fdio::write_all(STDOUT_FILENO, out.data() + at, std::min(chunk, out.size() - at));
    }
    term_view.writing = false;
    if (term_view.stop_pending.exchange(false)) ::kill(::getpid(), SIGTSTP);
}

void encode_and_write(const gfx::Screen& screen, bool full) {
    PictureRequest request = request_now();
    Picture pic;
    std::string why;
    if (!encode(screen, request, &pic, &why)) {
        // A pixel protocol that cannot be drawn (chafa missing, say): symbols.
        std::fprintf(stderr, "plotview: %s; the picture is drawn in symbols\n", why.c_str());
        term_view.choice.protocol = request.protocol = Protocol::symbols;
        if (!encode(screen, request, &pic, &why)) return;
    }
    // Outside UTF-8 each symbol becomes a cell of its background colour;
    // the pixel protocols' bytes are 7-bit already.
    pic.bytes = terminal_safe(pic.bytes, term_view.utf8, ' ');
    // kitty keeps every image placed: the last one goes first (not through
    // tmux, where it stays under the new one).
    const std::string clear_old =
        request.protocol == Protocol::kitty && !request.tmux && !request.screen ? "\x1b_Ga=d,d=a,q=2\x1b\\" : "";
    full = full || pic.rows != term_view.picture_rows;
    term_view.picture_rows = pic.rows;
    std::string out;
    if (full) {
        int message_lines = 0;
        out = "\x1b[H\x1b[2J" + clear_old + pic.bytes + row_start(pic.rows + 1) + "\x1b[J" +
              kept_messages(&message_lines) + term_view.text.text;
        set_restore("\x1b\\\x1b[0m" + row_start(pic.rows + 1));
    } else {
        out = "\x1b" "7\x1b[H" + clear_old + pic.bytes + "\x1b" "8";
        set_restore("\x1b\\\x1b[0m\x1b" "8");
    }
    write_picture(out);
}

void writer_loop() {
    std::unique_lock<std::mutex> hold(term_view.lock);
    if (term_view.busy) {  // chafa is loaded while the file is drawn, not at its end
        std::string why;
        sixel_available(&why);
        term_view.busy = false;
        term_view.changed.notify_all();
    }
    for (;;) {
        term_view.changed.wait(hold, [] { return term_view.job; });
        term_view.job = false;
        const bool full = term_view.job_full;
        hold.unlock();
        encode_and_write(term_view.job_screen, full);
        hold.lock();
        term_view.busy = false;
        term_view.changed.notify_all();
    }
}

}  // namespace

void start_writer() {
    if (term_view.writer_started) return;
    term_view.writer_started = true;
    // Signals are taken by the main thread, whose handlers know the console.
    term_view.busy = term_view.choice.protocol == Protocol::sixel;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread(writer_loop).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void wait_idle() {
    std::unique_lock<std::mutex> hold(term_view.lock);
    term_view.changed.wait(hold, [] { return !term_view.busy; });
}

void show_now(bool full) {
    wait_idle();
    con::flush();
    term_view.shown_draws = gfx::draw_count;
    encode_and_write(gfx::screen(), full);
}

bool show_in_background(bool full) {
    const std::lock_guard<std::mutex> hold(term_view.lock);
    if (term_view.busy) return false;
    con::flush();  // the text written so far goes out ahead of the picture
    std::memcpy(&term_view.job_screen, &gfx::screen(), sizeof term_view.job_screen);
    term_view.shown_draws = gfx::draw_count;
    term_view.job_full = full;
    term_view.job = term_view.busy = true;
    term_view.changed.notify_all();
    return true;
}

}  // namespace term
