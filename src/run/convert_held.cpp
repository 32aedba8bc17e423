// The messages and closed outputs of one file of a parallel convert run.
// Relies on the output files, the temporary-file guard and the progress
// line; limits: messages are held in memory until the file comes first.
#include "run/convert_held.h"

#include <cstdio>

#include "host/temp_guard.h"
#include "run/convert_progress.h"

namespace pv::conv {

void HeldFile::take(outfile::Closed c) {
    tmpguard::guard_handed_on(c.temp);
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
    for (const Placing& p : outputs) tmpguard::release(p.output.temp, true);
    outputs.clear();
}

}  // namespace pv::conv
