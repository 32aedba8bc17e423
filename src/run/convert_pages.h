// Where the convert mode's pages go: one PDF or PostScript document of every
// page, or one PNG or SVG file a page. Relies on the paper layout and the
// host's output files and PNG writer; limits: a pen-view page is held in memory.
#pragma once
#include <memory>
#include <string>

#include "host/snapshot.h"
#include "paper/document.h"
#include "run/convert_names.h"
#include "run/convert_progress.h"

namespace pv::conv {

struct Job {
    Kind kind;
    bool pen;
    paper::Sheet sheet;
    paper::Inks inks;
    int scale = 1;  // each screen pixel of a PNG as a scale x scale block
    // Asked before an output is put under its name; false refuses it (said).
    bool (*may_commit)(const std::string& target) = nullptr;
};

// The screen as it is now.
snap::Indexed screen_image();

// Where the pages of one or more runs go. page() takes a finished page, as
// the screen shows it and as the pen drew it; false once the output has
// failed, with the reason already said.
class Pages {
public:
    virtual ~Pages() = default;
    virtual bool page(const paper::PenPage& pen_page, const snap::Indexed& screen) = 0;
    virtual bool finish() = 0;  // false with the reason said
};

// The pages for target; null when its output could not be begun (said),
// with *ends_run telling whether the next file's would fail alike.
std::unique_ptr<Pages> pages_for(const Job& job, const std::string& target, bool* ends_run);

}  // namespace pv::conv
