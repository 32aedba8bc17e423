// The messages and closed outputs of one file of a parallel convert run.
// Relies on the output files, the temporary-file guard and the progress
// line; limits: messages are held in memory until the file comes first.
#include "convert/parallel/convert_held.h"

#include <unistd.h>

#include <cstdio>

#include "output/temp_guard.h"
#include "output/unnamed.h"
#include "convert/convert_progress.h"
#include "host/msg.h"

namespace pv::conv {

namespace {

// Unnamed outputs held, each an open descriptor: past most_unnamed, one is
// given a temporary name at once, so that a file of many pages never runs
// the process out of descriptors (the run reads no more of them while
// files done behind a slow one hold their share).
struct Held {
    std::size_t unnamed = 0;
    std::size_t most_unnamed = 64;
} held;

// An unnamed output leaves the count: whoever places or drops it closes it.
void let_go(const outfile::Closed& c) {
    if (c.fd >= 0) --held.unnamed;
}

}  // namespace

void HeldFile::take(outfile::Closed c) {
    if (lost_output) {  // as in turn, no output after one that failed
        outfile::drop(c);
        return;
    }
    if (c.fd >= 0 && held.unnamed >= held.most_unnamed) {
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

void HeldFile::note(const std::string& line) { err += "plotview: " + msg::shown(line) + "\n"; }

void HeldFile::close_descriptors() {
    for (const Placing& p : outputs)
        if (p.output.fd >= 0) ::close(p.output.fd);
}

std::size_t held_descriptors() { return held.unnamed; }

void set_most_held_descriptors(std::size_t most) { held.most_unnamed = most; }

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
        if (!outputs[i].output.replaces) placed_new.push_back(outputs[i].output.path);
    }
    outputs.clear();
    return true;
}

void HeldFile::remove_placed() {
    for (const std::string& path : placed_new) ::unlink(path.c_str());
    placed_new.clear();
}

void HeldFile::drop_outputs() {
    for (const Placing& p : outputs) {
        let_go(p.output);
        outfile::drop(p.output);
    }
    outputs.clear();
}

}  // namespace pv::conv
