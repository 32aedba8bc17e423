// One command file of the convert mode, with the pen view recorded as drawn.
// Relies on the run driver, the reader, the graphics layer and the outputs;
// limits: one file at a time in a process (the screen and plot state are one).
#include "run/convert_file.h"

#include <cstring>

#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "host/outfile.h"
#include "run/convert_progress.h"
#include "run/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace pv::conv {

namespace {

paper::PenPage pen;  // the pen view of the page being drawn

void record_line(double x1, double y1, double x2, double y2) {
    pen.lines.push_back({x1, y1, x2, y2, static_cast<std::uint8_t>(gfx::getcolor() & 7)});
}

void record_text(double x, double y, const char* text) {
    const gfx::TextSettings t = gfx::gettextsettings();
    paper::add_text(&pen, x, y, text, {t.font, t.direction, t.horiz, t.vert},
                    static_cast<std::uint8_t>(gfx::getcolor() & 7));
}

Pages* current = nullptr;
bool output_failed = false;

void page_done() {
    if (!output_failed && !current->page(pen, screen_image())) output_failed = true;
    pen.lines.clear();
}

const PageRecorder screen_recorder{nullptr, nullptr, page_done};
const PageRecorder pen_recorder{record_line, record_text, page_done};

}  // namespace

bool run_file(std::FILE* f, const std::string& name, const Job& job, Pages* into,
              bool* output_ok) {
    reset_reader();
    ps = initial_plot_state;
    pen.lines.clear();
    current = into;
    output_failed = false;
    set_page_recorder(job.pen ? &pen_recorder : &screen_recorder);
    init_graph();  // the frame is the first page's first lines
    open_source(f);
    const long long size = progress.on ? outfile::file_size(f) : -1;
    progress.f = size >= large_file ? f : nullptr;
    progress.size = size;
    progress.name = base_of(name);
    const bool complete = run_lines(progress.f ? show_progress : nullptr);
    const int err = read_error();
    progress.f = nullptr;
    if (!complete) {
        clear_progress();
        say(name + ": read error: " + std::strerror(err));
    }
    if (complete) page_done();  // the last page, as the screen shows it at the end
    set_page_recorder(nullptr);
    current = nullptr;
    *output_ok = !output_failed;
    return complete && !output_failed;
}

}  // namespace pv::conv
