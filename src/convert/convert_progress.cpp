// The convert mode's progress line and messages.
// Relies on the C library's stdio, write(2) for the signal handler's clearing.
#include "convert/convert_progress.h"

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

void show_progress() {
    if (!progress.on) return;
    std::string line = "\rplotview: ";
    if (progress.files > 1)
        line += std::to_string(progress.done) + " of " + std::to_string(progress.files) + " files";
    if (progress.f) {
        const long at = std::ftell(progress.f);
        if (progress.files > 1) line += ", ";
        line += msg::shown(progress.name) + " " +
                std::to_string(at < 0 ? 0 : static_cast<long long>(at) * 100 / progress.size) + "%";
    }
    std::fprintf(stderr, "%s\x1b[K", line.c_str());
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
