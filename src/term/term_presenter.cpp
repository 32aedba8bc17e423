// The terminal presenter: the window's turns while it is there, else the screen
// in the terminal. Relies on the console's filter, key source and given-back keys,
// the signals' clean-up and SIGWINCH; limits: four updates a second while drawing.
#include "term/term_presenter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/console.h"
#include "host/signals.h"
#include "term/term_state.h"
#include "term/term_title.h"
#include "term/terminal_query.h"
#include "term/tmux_query.h"

namespace term {

TermState& ts = *new TermState;

namespace {

constexpr int answer_limit_ms = 500;
constexpr int update_interval_ms = 250;


void show_if_due();
bool window_there();
void settle();

// The text screen's clears taken out.
std::string without_clears(std::string_view bytes) {
    constexpr std::string_view clear = "\x1b[2J";
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t at = bytes.find(clear, from);
        out.append(bytes.substr(from, at - from));
        if (at == std::string_view::npos) return out;
        from = at + clear.size();
    }
}

// The console's output: in the terminal the text screen's clear leaves the
// picture in place; elsewhere the bytes pass unchanged.
void filter_output(const char* bytes, std::size_t n) {
    // Whether a window shows the screen is known by the time the text screen
    // is cleared (a prompt follows): a window still opening is there or not.
    const bool clears = std::string_view(bytes, n).find("\x1b[2J") != std::string_view::npos;
    if (clears && ts.mode == Mode::window) settle();
    if (ts.mode != Mode::terminal) {
        ts.text.pass(bytes, n, 0);
        // While a window shows the screen it carries the prompts: the terminal
        // that started the run keeps what it shows, and gets the text alone.
        if (ts.mode == Mode::window && window_there()) {
            const std::string text = without_clears(std::string_view(bytes, n));
            con::write_through(text.data(), text.size());
            return;
        }
        con::write_through(bytes, n);
        return;
    }
    // The text screen's clear comes with a prompt: the page is complete and
    // is shown first, the prompt below it.
    if (clears) show_if_due();
    wait_idle();  // never in the middle of a picture
    const std::string out = ts.text.pass(bytes, n, ts.picture_rows > 0 ? ts.picture_rows + 1 : 0);
    con::write_through(out.data(), out.size());
}

extern "C" void on_resize(int) {
    const int saved = errno;
    ts.resized = true;
    const char b = 1;
    [[maybe_unused]] const ssize_t w = ::write(ts.wake_pipe[1], &b, 1);
    errno = saved;
}

// A terminating signal while a picture is being written: the image is ended
// and the cursor put back below it.
void end_picture_now() {
    if (!ts.writing) return;
    write_all(ts.restore, static_cast<std::size_t>(ts.restore_len.load()));
}

bool take_resize() {
    if (!ts.resized.exchange(false)) return false;
    char buf[64];
    while (::read(ts.wake_pipe[0], buf, sizeof buf) > 0) {
    }
    return true;
}

// A resize or a changed screen is shown now.
void show_if_due() {
    const bool resized = take_resize();
    if (resized || ts.shown_draws != gfx::draw_count || ts.picture_rows == 0) show_now(resized);
}

// While the console waits for a key.
int poll_terminal(bool*) {
    show_if_due();
    return -1;
}

int wake_fd() { return ts.wake_pipe[0]; }

// The bytes from the terminal while its answer is still to come (a slow
// link): the answer is taken out of the keys until it is complete; then the
// keys are read as before, one at a time.
std::string sift_keys(std::string_view bytes, bool ended) {
    std::string keys = ts.late.sift(bytes, ended);
    if (ts.late.done) con::set_key_sieve(nullptr);
    return keys;
}

const con::KeySource terminal_keys{poll_terminal, wake_fd};

void at_exit() { wait_idle(); }

// No window: the terminal shows the screen, when it can.
void begin_terminal() {
    if (ts.mode == Mode::terminal || ts.mode == Mode::none) return;
    ts.mode = Mode::none;
    if (!con::output_is_terminal()) return;
    const Surroundings s = Surroundings::from_environment();
    ts.choice = choose(s, con::keys_on_terminal());
    if (ts.choice.tmux && s.tmux && *s.tmux && tmux_passthrough_off())
        ts.choice = without_passthrough(ts.choice);
    if (!ts.choice.warning.empty()) std::fprintf(stderr, "%s\n", ts.choice.warning.c_str());
    if (!ts.choice.show) return;
    if (ts.choice.ask) {
        con::flush();
        const Reply r = ask_terminal(answer_limit_ms, &ts.late);
        con::give_keys(r.keys.data(), r.keys.size());
        // Not answered in time: a late answer is never keys. The picture
        // goes on with what the environment says.
        if (!ts.late.done) con::set_key_sieve(sift_keys);
        ts.asked_cell_w = r.cell_w;
        ts.asked_cell_h = r.cell_h;
        ts.graphics_w = r.graphics_w;
        ts.graphics_h = r.graphics_h;
        if (!ts.asked_cell_w && r.area_w > 0) {
            const Size size = terminal_size();
            if (size.cols > 0 && size.rows > 0) {
                ts.asked_cell_w = r.area_w / size.cols;
                ts.asked_cell_h = r.area_h / size.rows;
            }
        }
        ts.choice = decide(ts.choice, s, r.answer);
    }
    if (::pipe2(ts.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    sigs::add_cleanup(end_picture_now);
    std::atexit(at_exit);
    title_begin(ts.choice.unicode);
    start_writer();
    ts.mode = Mode::terminal;
    ts.next_update_ms = now_ms() + update_interval_ms;
    con::set_key_source(&terminal_keys);
}

bool window_there() { return ts.window && ts.window->shows && ts.window->shows(); }

void start() {
    if (ts.mode != Mode::before_start) return;
    if (ts.window) {
        ts.window->start();
        if (window_there()) {
            ts.mode = Mode::window;
            return;
        }
    }
    begin_terminal();
}

bool tick() {
    if (ts.mode == Mode::window) {
        const bool open = ts.window->tick();
        if (!window_there()) begin_terminal();  // given up
        return open;
    }
    if (ts.mode != Mode::terminal) return true;
    const long long now = now_ms();
    if (now < ts.next_update_ms) return true;
    ts.next_update_ms = now + update_interval_ms;
    if (!ts.resized && ts.shown_draws == gfx::draw_count) return true;
    const bool resized = take_resize();
    if (!show_in_background(resized) && resized) ts.resized = true;  // for the next turn
    return true;
}

void caption(const char* name) {
    title_name(name ? name : "");
    if (ts.window) ts.window->caption(name);
}

void page(int number) { title_page(number); }

void settle() {
    if (ts.mode == Mode::window) {
        if (ts.window->settle) ts.window->settle();
        if (!window_there()) begin_terminal();
    }
    if (ts.mode == Mode::terminal) show_if_due();
}

const char* not_shown() {
    if (ts.mode == Mode::terminal || (ts.mode == Mode::window && window_there())) return nullptr;
    return ts.choice.why_not.c_str();
}

// The window's display was lost: the window has said so.
bool window_gone() { return ts.window && ts.window->gone && ts.window->gone(); }

bool window_shows() { return ts.mode == Mode::window && window_there(); }

const present::Presenter the_presenter{start, tick, caption, settle, not_shown, window_gone,
                                       window_shows, page};

}  // namespace

const present::Presenter* presenter(const present::Presenter* window) {
    ts.window = window;
    // Text written before the picture (the name prompt) is kept for it.
    if (con::output_is_terminal()) con::set_output_filter(filter_output);
    return &the_presenter;
}

}  // namespace term
