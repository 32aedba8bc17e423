// The convert mode's progress line and messages.
// Relies on the C library's stdio, write(2) for the signal handler's clearing
// and TIOCGWINSZ for the terminal's width.
#include "convert/convert_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/msg.h"
#include "host/signals.h"

namespace pv::conv {

Progress progress;

namespace {

constexpr char clear_line[] = "\r\x1b[K";
volatile bool line_shown = false;  // read by the clean-up action

void clear_now() {
    if (line_shown && ::write(STDERR_FILENO, clear_line, sizeof clear_line - 1) < 0) {
    }
}

}  // namespace

void start_progress(bool on, std::size_t files) {
    progress = Progress{};
    line_shown = false;
    progress.on = on;
    progress.files = files;
    if (on) sigs::add_cleanup(clear_now);
}

namespace {

// How many bytes of UTF-8 text fit in cols columns, each character counted
// at its widest: one column below U+0800, two from there on (East Asian
// wide characters), one for a byte that is no part of a character. Counted
// high, a cut line is never wider than the terminal.
std::size_t bytes_within(const std::string& text, std::size_t cols) {
    std::size_t used = 0, at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        for (std::size_t k = 1; k < length; ++k)
            if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) length = 1;
        const std::size_t width = length >= 3 ? 2 : 1;
        if (used + width > cols) break;
        used += width;
        at += length;
    }
    return at;
}

int terminal_width() {
    winsize ws{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

}  // namespace

std::string progress_text(const Progress& p, long long at, int width) {
    std::string head = "plotview: ", tail;
    if (p.files > 1) head += std::to_string(p.done) + " of " + std::to_string(p.files) + " files";
    std::string name;
    if (p.f) {
        if (p.files > 1) head += ", ";
        name = msg::shown(p.name);
        // A file that grows while it is read is done at its size when read.
        const long long percent = at <= 0 || p.size <= 0 ? 0 : at >= p.size ? 100 : at * 100 / p.size;
        tail.append(" ").append(std::to_string(percent)).append("%");
    }
    // The last column is left free: a line that fills it makes some
    // terminals wrap, and the next clearing would miss the row above.
    const std::size_t cols = width > 1 ? static_cast<std::size_t>(width - 1) : 1;
    const std::string whole = head + name + tail;
    if (bytes_within(whole, cols) == whole.size()) return whole;
    const std::string fixed = head + "..." + tail;  // the name cut short
    if (bytes_within(fixed, cols) == fixed.size())
        return head + name.substr(0, bytes_within(name, cols - fixed.size())) + "..." + tail;
    return whole.substr(0, bytes_within(whole, cols));
}

void show_progress() {
    if (!progress.on) return;
    const long at = progress.f ? std::ftell(progress.f) : 0;
    std::fprintf(stderr, "\r%s\x1b[K", progress_text(progress, at, terminal_width()).c_str());
    std::fflush(stderr);
    line_shown = true;
}

void clear_progress() {
    if (!line_shown) return;
    std::fputs(clear_line, stderr);
    std::fflush(stderr);
    line_shown = false;
}

void say(const std::string& line) {
    clear_progress();
    std::fprintf(stderr, "plotview: %s\n", msg::shown(line).c_str());
}

}  // namespace pv::conv
