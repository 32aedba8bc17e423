// The terminal presenter: the window's turns while it is there, else the screen
// in the terminal. Relies on the console's filter, key source and given-back keys,
// the signals' clean-up and SIGWINCH; limits: four updates a second while drawing.
#include "term/term_presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/fd_io.h"
#include "host/console.h"
#include "host/error_mirror.h"
#include "host/signals.h"
#include "term/safe_bytes.h"
#include "term/term_state.h"
#include "term/term_title.h"
#include "term/terminal_query.h"
#include "term/tmux_query.h"

namespace term {

TermState& term_view = *new TermState;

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
void filter_output(const char* raw, std::size_t raw_n) {
    // Nothing the terminal could take for a C1 control (which it may answer).
    const std::string safe = terminal_safe(std::string_view(raw, raw_n), term_view.utf8, '?');
    const char* bytes = safe.data();
    const std::size_t n = safe.size();
    // Whether a window shows the screen is known by the time the text screen
    // is cleared (a prompt follows): a window still opening is there or not.
    const bool clears = std::string_view(bytes, n).find("\x1b[2J") != std::string_view::npos;
    if (clears && term_view.mode == Mode::window) settle();
    if (term_view.mode != Mode::terminal) {
        term_view.text.pass(bytes, n, 0);
        // While a window shows the screen it carries the prompts: the terminal
        // that started the run keeps what it shows, and gets the text alone.
        if (term_view.mode == Mode::window && window_there()) {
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
    int message_lines = 0;
    const std::string out = term_view.text.pass(bytes, n, term_view.picture_rows > 0 ? term_view.picture_rows + 1 : 0,
                                         kept_messages(&message_lines));
    con::write_through(out.data(), out.size());
}

// Standard error's bytes on the same terminal: the last lines are kept,
// since the picture's next full redraw clears the terminal.
constexpr int kept_message_lines = 4;

void keep_message(const char* bytes, std::size_t n) {
    const std::lock_guard<std::mutex> hold(term_view.messages_lock);
    term_view.messages.append(bytes, n);  // made safe by the filter already
    int lines = static_cast<int>(std::count(term_view.messages.begin(), term_view.messages.end(), '\n'));
    while (lines > kept_message_lines || term_view.messages.size() > 2048) {
        const std::size_t first_end = term_view.messages.find('\n');
        term_view.messages.erase(0, first_end == std::string::npos ? term_view.messages.size() : first_end + 1);
        --lines;
    }
    term_view.message_lines = lines;
}

std::string safe_message(std::string_view bytes) { return terminal_safe(bytes, term_view.utf8, '?'); }

// Whether standard error writes on the terminal standard output is.
bool errors_on_our_terminal() {
    struct stat out, err;
    return con::errors_to_terminal() && ::fstat(STDOUT_FILENO, &out) == 0 &&
           ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

extern "C" void on_resize(int) {
    const int saved = errno;
    term_view.resized = true;
    const char b = 1;
    [[maybe_unused]] const ssize_t w = ::write(term_view.wake_pipe[1], &b, 1);
    errno = saved;
}

// A terminating signal while a picture is being written: the image is ended
// and the cursor put back below it.
void end_picture_now() {
    if (!term_view.writing) return;
    write_within(term_view.restore, static_cast<std::size_t>(term_view.restore_len.load()), cleanup_write_ms);
}

void empty_wake_pipe() {
    char buf[64];
    while (::read(term_view.wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

// Ctrl-Z while a picture is being written: its writer stops the process
// once the image is ended. After the process continues the whole terminal
// is drawn again (the shell has written on it).
bool defer_stop() {
    if (!term_view.writing) return false;
    term_view.stop_pending = true;
    // The writer may have ended meanwhile: whoever takes the flag stops.
    return term_view.writing || !term_view.stop_pending.exchange(false);
}

void after_stop() { on_resize(SIGWINCH); }

bool take_resize() {
    if (!term_view.resized.exchange(false)) return false;
    empty_wake_pipe();
    return true;
}

// A changed screen is shown now, and a resize too, unless the last one was
// shown less than an update's interval ago: then it waits (the console's
// key wait comes back within 16 ms), and many resizes give one picture at
// the last size.
void show_if_due() {
    const bool resize_waits = term_view.resized && fdio::now_ms() < term_view.next_resize_ms;
    if (resize_waits) empty_wake_pipe();
    const bool resized = !resize_waits && take_resize();
    if (resized || term_view.shown_draws != gfx::draw_count || term_view.picture_rows == 0) show_now(resized);
    if (resized) term_view.next_resize_ms = fdio::now_ms() + update_interval_ms;
}

// While the console waits for a key.
int poll_terminal(bool*) {
    show_if_due();
    return -1;
}

int wake_fd() { return term_view.wake_pipe[0]; }

// The bytes from the terminal, for the rest of the run: its answers (late
// ones on a slow link, unasked ones) are taken out of the keys.
std::string sift_keys(std::string_view bytes, bool ended) { return term_view.late.sift(bytes, ended); }

long long sieve_wait_ms() {
    const long long due = term_view.late.due();
    return due < 0 ? -1 : std::max(0LL, due - fdio::now_ms());
}

// At the end of the run, while the answer is still due (or a part of one
// held): it is waited for within the query's limit and dropped, so that the
// shell never reads it as commands.
void drain_answers() {
    const long long deadline = fdio::now_ms() + answer_limit_ms;
    while (!term_view.late.done || !term_view.late.held.empty()) {
        const long long left = deadline - fdio::now_ms();
        if (left <= 0) return;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) return;
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        term_view.late.sift(std::string_view(buf, static_cast<std::size_t>(n)), false);
    }
}

const con::KeySource terminal_keys{poll_terminal, wake_fd};

void at_exit() { wait_idle(); }

// No window: the terminal shows the screen, when it can.
void begin_terminal() {
    if (term_view.mode == Mode::terminal || term_view.mode == Mode::none) return;
    term_view.mode = Mode::none;
    if (!con::output_is_terminal()) return;
    const Surroundings s = Surroundings::from_environment();
    term_view.choice = choose(s, con::keys_on_terminal());
    if (term_view.choice.tmux && s.tmux && *s.tmux && tmux_passthrough_off())
        term_view.choice = without_passthrough(term_view.choice);
    if (!term_view.choice.warning.empty()) std::fprintf(stderr, "%s\n", term_view.choice.warning.c_str());
    if (!term_view.choice.show) return;
    if (term_view.choice.ask) {
        con::flush();
        const Reply r = ask_terminal(answer_limit_ms, &term_view.late);
        con::give_keys(r.keys.data(), r.keys.size());
        // An answer not in time, or one the terminal sends unasked, is
        // never keys. The picture goes on with what the answer reported in
        // time, else with what the environment says.
        con::set_key_sieve(sift_keys, sieve_wait_ms);
        con::set_exit_wait(drain_answers);
        term_view.asked_cell_w = r.cell_w;
        term_view.asked_cell_h = r.cell_h;
        term_view.graphics_w = r.graphics_w;
        term_view.graphics_h = r.graphics_h;
        if (!term_view.asked_cell_w && r.area_w > 0) {
            const Size size = terminal_size();
            if (size.cols > 0 && size.rows > 0) {
                term_view.asked_cell_w = r.area_w / size.cols;
                term_view.asked_cell_h = r.area_h / size.rows;
            }
        }
        term_view.choice = decide(term_view.choice, s, r.answer);
    }
    if (::pipe2(term_view.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    sigs::add_cleanup(end_picture_now);
    con::set_stop_hooks(defer_stop, after_stop);
    std::atexit(at_exit);
    title_begin(term_view.choice.unicode);
    start_writer();
    term_view.mode = Mode::terminal;
    term_view.next_update_ms = fdio::now_ms() + update_interval_ms;
    con::set_key_source(&terminal_keys);
}

bool window_there() { return term_view.window && term_view.window->shows && term_view.window->shows(); }

void start() {
    if (term_view.mode != Mode::before_start) return;
    if (term_view.window) {
        term_view.window->start();
        if (window_there()) {
            term_view.mode = Mode::window;
            return;
        }
    }
    begin_terminal();
}

bool tick() {
    if (term_view.mode == Mode::window) {
        const bool open = term_view.window->tick();
        if (!window_there()) begin_terminal();  // given up
        return open;
    }
    if (term_view.mode != Mode::terminal) return true;
    const long long now = fdio::now_ms();
    if (now < term_view.next_update_ms) return true;
    term_view.next_update_ms = now + update_interval_ms;
    if (!term_view.resized && term_view.shown_draws == gfx::draw_count) return true;
    const bool resized = take_resize();
    if (!show_in_background(resized) && resized) term_view.resized = true;  // for the next turn
    return true;
}

void caption(const char* name) {
    title_name(name ? name : "");
    if (term_view.window) term_view.window->caption(name);
}

void page(int number) { title_page(number); }

void settle() {
    if (term_view.mode == Mode::window) {
        if (term_view.window->settle) term_view.window->settle();
        if (!window_there()) begin_terminal();
    }
    if (term_view.mode == Mode::terminal) show_if_due();
}

const char* not_shown() {
    if (term_view.mode == Mode::terminal || (term_view.mode == Mode::window && window_there())) return nullptr;
    return term_view.choice.why_not.c_str();
}

// The window's display was lost: the window has reported it.
bool window_gone() { return term_view.window && term_view.window->gone && term_view.window->gone(); }

bool window_shows() { return term_view.mode == Mode::window && window_there(); }

const present::Presenter the_presenter{start, tick, caption, settle, not_shown, window_gone,
                                       window_shows, page};

}  // namespace

const present::Presenter* presenter(const present::Presenter* window) {
    term_view.window = window;
    term_view.utf8 = Surroundings::from_environment().utf8;
    // Text written before the picture (the name prompt) is kept for it.
    if (con::output_is_terminal()) con::set_output_filter(filter_output);
    if (con::output_is_terminal() && errors_on_our_terminal()) errs::mirror_stderr(keep_message);
    // Messages on a terminal (a file name among them) carry no C1 control.
    if (con::errors_to_terminal()) errs::filter_stderr(safe_message);
    return &the_presenter;
}

std::string kept_messages(int* lines) {
    const std::lock_guard<std::mutex> hold(term_view.messages_lock);
    *lines = term_view.message_lines;
    return term_view.messages;
}

}  // namespace term
