// The messages and closed outputs of one file of a parallel convert run.
// Relies on the output files, the temporary-file guard and the progress
// line; limits: messages are held in memory until the file comes first.
#include "convert/parallel/convert_held.h"

#include <unistd.h>

#include <cstdio>

#include "output/temp_guard.h"
#include "output/unnamed.h"
#include "convert/convert_progress.h"

namespace pv::conv {

namespace {

// Unnamed outputs held, each an open descriptor: past most_unnamed, one is
// given a temporary name at once, so that a file of many pages, or many
// files done behind a slow one, never run the process out of descriptors.
struct Held {
    std::size_t unnamed = 0;
} held;
constexpr std::size_t most_unnamed = 64;

// An unnamed output leaves the count: whoever places or drops it closes it.
void let_go(const outfile::Closed& c) {
    if (c.fd >= 0) --held.unnamed;
}

}  // namespace

void HeldFile::take(outfile::Closed c) {
    if (c.fd >= 0 && held.unnamed >= most_unnamed) {
        std::string temp;
        if (outfile::unnamed::name_beside(c.fd, c.path, &temp) == 0) {  // guarded from now on
            ::close(c.fd);
            c.fd = -1;
            c.temp = temp;
        }
    } else if (c.fd < 0 && !c.temp.empty()) {
        tmpguard::guard_handed_on(c.temp);
    }
    if (c.fd >= 0) ++held.unnamed;
    outputs.push_back({std::move(c), err.size()});
}

void HeldFile::put_out(std::size_t end, bool all) {
    if (!all) end = err.rfind('\n', end == 0 ? 0 : end - 1) + 1;  // npos + 1 is 0
    if (end <= shown) return;
    clear_progress();
    std::fwrite(err.data() + shown, 1, end - shown, stderr);
    shown = end;
    show_progress();
}

bool HeldFile::place_outputs() {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        put_out(outputs[i].at, true);
        std::string why;
        let_go(outputs[i].output);
        if (!outfile::put_in_place(outputs[i].output, &why)) {
            say(why);
            outputs.erase(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            drop_outputs();
            return false;
        }
    }
    outputs.clear();
    return true;
}

void HeldFile::drop_outputs() {
    for (const Placing& p : outputs) {
        let_go(p.output);
        outfile::drop(p.output);
    }
    outputs.clear();
}

}  // namespace pv::conv
