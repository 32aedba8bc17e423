// One command file of the convert mode, its pen view passed on as drawn and
// its selected pages to their output. Relies on the run driver, the reader,
// the graphics layer and the outputs; limits: one file at a time in a
// process (the screen and plot state are one).
#include "convert/convert_file.h"

#include <climits>
#include <cstring>

#include "commands/plot_state.h"
#include "output/outfile.h"
#include "convert/convert_progress.h"
#include "run/reader/reader.h"
#include "run/run_lines.h"
#include "screen/screen.h"
#include "png/screen_image.h"

namespace pv::conv {

namespace {

// The file being run: where its pages go and which page is being drawn.
struct FileRun {
    Pages* into = nullptr;
    const Job* job = nullptr;
    int page = 1;          // counted from 1 in drawing order
    bool selected = true;  // the page being drawn is to be written
    bool output_failed = false;
};
FileRun run;

void to_output(void*, const paper::PenLine& l) { run.into->pen_line(l); }

void record_line(double x1, double y1, double x2, double y2) {
    if (run.selected && !run.output_failed)
        run.into->pen_line(paper::line_now(x1, y1, x2, y2));
}

void record_text(double x, double y, const char* text) {
    if (!run.selected || run.output_failed) return;
    paper::text_lines_now(x, y, text, to_output, nullptr);
}

void page_done() {
    if (run.selected && !run.output_failed && !run.into->page(run.page, png_writer::screen_image()))
        run.output_failed = true;
    if (run.page < INT_MAX) ++run.page;  // the last page number there is
    run.selected = page_selected(run.job->pages, run.page);
}

// The first page the selection names that the file, of pages pages, lacks;
// 0 when it has them all. An open end ("7-") names only its first page.
int first_missing(const std::vector<Options::PageRange>& sel, int pages) {
    int missing = 0;
    for (const Options::PageRange& r : sel) {
        const int m = r.first > pages ? r.first : r.last > pages ? pages + 1 : 0;
        if (m && (!missing || m < missing)) missing = m;
    }
    return missing;
}

const PageRecorder screen_recorder{nullptr, nullptr, page_done};
// The pen view needs no screen: its lines and text are recorded, not drawn.
const PageRecorder pen_recorder{record_line, record_text, page_done, false};

}  // namespace

FileResult run_file(std::FILE* f, const std::string& name, const Job& job, Pages* into) {
    reset_reader();
    ps = initial_plot_state;
    run = FileRun{into, &job, 1, page_selected(job.pages, 1), false};
    set_page_recorder(job.pen ? &pen_recorder : &screen_recorder);
    init_graph();  // the frame is the first page's first lines
    open_source(f);
    const long long size = progress.on ? outfile::file_size(f) : -1;
    progress.f = size >= large_file ? f : nullptr;
    progress.size = size;
    progress.name = base_of(name);
    FileResult result;
    result.read = run_lines(progress.f ? show_progress : nullptr);
    const int err = read_error();
    progress.f = nullptr;
    if (!result.read) {
        clear_progress();
        say(name + ": read error: " + std::strerror(err));
    }
    if (result.read) page_done();  // the last page, as the screen shows it at the end
    set_page_recorder(nullptr);
    result.output = !run.output_failed;
    const int pages = run.page - 1;
    const int missing = result.read && result.output ? first_missing(job.pages, pages) : 0;
    if (missing) {
        clear_progress();
        say(name + ": no page " + std::to_string(missing) + "; it has " + std::to_string(pages) +
            (pages == 1 ? " page" : " pages"));
    }
    result.pages = missing == 0;
    run = FileRun{};
    return result;
}

}  // namespace pv::conv
