// The convert mode's progress line.
// Relies on the C library's stdio.
#include "run/convert_progress.h"

#include "host/shown.h"

namespace pv::conv {

// Rewrites one status line on standard error from a shared record that callers fill in before
// asking for a redraw; while its switch is off, nothing is drawn or erased.
Progress progress;

void show_progress() {
    if (!progress.on) return;
    std::string line = "\rplotview: ";
    if (progress.files > 1)
        line += std::to_string(progress.done) + " of " + std::to_string(progress.files) + " files";
    if (progress.f) {
        const long at = std::ftell(progress.f);
        if (progress.files > 1) line += ", ";
        // A failed ftell (-1) counts as 0%. Multiplying before dividing keeps the integer
        // percentage: 1 MiB of 4 MiB gives 25.
        line += msg::shown(progress.name) + " " +
                std::to_string(at < 0 ? 0 : static_cast<long long>(at) * 100 / progress.size) + "%";
    }
    // ESC [K clears to the end of the line, so a shorter line leaves no tail of a longer one.
    std::fprintf(stderr, "%s\x1b[K", line.c_str());
    std::fflush(stderr);
}

void clear_progress() {
    if (progress.on) std::fputs("\r\x1b[K", stderr);
}

}  // namespace pv::conv
