// The C interface's runs over the engine. The engine draws into one set of
// records (the renderer's, the reader's, the plot state); each run keeps a
// set of its own and swaps it in while it steps, so runs share nothing and
// the program's own drawing pays nothing for them. Page breaks stop a step
// through the page recorder, which keeps the finished page; a page's pen view
// is recorded as the convert mode records it. Relies on the engine and the
// pen view's SVG stream (paper/pen_stream.h); one thread at a time.
#include "api/plotview.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "paper/pen_stream.h"
#include "run/reader/reader.h"
#include "run/reader/reader_source.h"
#include "run/run_lines.h"
#include "screen/screen.h"

struct pv_run {
    gfx::State graphics;
    pv::ReaderState reader;
    pv::PlotState plot = pv::initial_plot_state;
    unsigned char buffer[pv::Source::buffer_size];
    gfx::Screen finished_page;  // the screen at the last page break
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    pv_refill refill = nullptr;
    void* context = nullptr;
    bool started = false;
    bool ended = false;
    bool at_page_break = false;  // the last step ended at a page break
    bool read_error = false;
    int pages = 0;
};

namespace {

pv_run* stepping = nullptr;  // the run whose records are swapped in

void swap_records(pv_run* run) {
    gfx::swap_state(run->graphics);
    pv::swap_reader_state(run->reader);
    std::swap(pv::ps, run->plot);
}

// A page break during a step: the finished page is kept and the step ends
// after the page-break line.
void page_done() {
    std::memcpy(&stepping->finished_page, &gfx::screen(), sizeof(gfx::Screen));
    stepping->at_page_break = true;
    pv::stop_drawing();
}

const pv::PageRecorder step_recorder{nullptr, nullptr, page_done, true};

// The run's records swapped in, no console and the step's recorder, for the
// length of a step; the program's own are put back after.
class Stepping {
public:
    Stepping(pv_run* run, const pv::PageRecorder* recorder)
        : run_(run), recorder_(pv::page_recorder()), console_(pv::console_hook()) {
        swap_records(run_);
        stepping = run_;
        pv::set_page_recorder(recorder);
        pv::set_console_hook(nullptr);
    }
    ~Stepping() {
        pv::set_console_hook(console_);
        pv::set_page_recorder(recorder_);
        stepping = nullptr;
        swap_records(run_);
    }
    Stepping(const Stepping&) = delete;
    Stepping& operator=(const Stepping&) = delete;

private:
    pv_run* run_;
    const pv::PageRecorder* recorder_;
    const pv::ConsoleHook* console_;
};

// The file's start, at the run's first step.
void start(pv_run* run) {
    run->started = true;
    pv::init_graph();
    if (run->refill)
        pv::open_source(run->refill, run->context);
    else
        pv::open_source(run->data, run->size);
}

// One page's pen view being recorded: the lines of the page wanted go to its
// stream, begun at its first line or at its end; the rest are passed over.
struct PenRecording {
    int wanted = 1;
    int page = 1;  // the page being drawn, from 1
    bool written = false;
    paper::Sink sink{};
    std::string title;
    std::optional<paper::PenStream> stream;
};
PenRecording* recording = nullptr;

paper::PenStream& pen_stream() {
    if (!recording->stream)
        // The convert mode's defaults: A4, the printing inks, every pen 0.35 mm.
        recording->stream.emplace(paper::svg_pen_format, paper::Sheet::a4,
                                  paper::inks_of(paper::InkSet::printing),
                                  paper::pen_widths_of(nullptr, 0), recording->sink, recording->title);
    return *recording->stream;
}

void pen_line_out(void*, const paper::PenLine& line) { pen_stream().line(line); }

void pen_line(double x1, double y1, double x2, double y2) {
    if (recording->page == recording->wanted)
        pen_stream().line(paper::line_now(x1, y1, x2, y2));
}

void pen_text(double x, double y, const char* text) {
    if (recording->page == recording->wanted) paper::text_lines_now(x, y, text, pen_line_out, nullptr);
}

// The end of a page: the page wanted ends the drawing.
void pen_page_done() {
    if (recording->page == recording->wanted) {
        recording->written = true;
        pen_stream();
        pv::stop_drawing();
    }
    ++recording->page;
}

// As the convert mode's pen view: lines and text recorded, the screen undrawn.
const pv::PageRecorder pen_recorder{pen_line, pen_text, pen_page_done, false};

pv_run* new_run() {
    pv_run* run = new (std::nothrow) pv_run;
    if (run) pv::fresh_reader_state(run->reader, run->buffer);
    return run;
}

}  // namespace

extern "C" {

pv_run* pv_open_bytes(const unsigned char* data, size_t size) {
    pv_run* run = new_run();
    if (!run) return nullptr;
    run->data = data;
    run->size = size;
    return run;
}

pv_run* pv_open_stream(pv_refill refill, void* context) {
    pv_run* run = new_run();
    if (!run) return nullptr;
    run->refill = refill;
    run->context = context;
    return run;
}

void pv_close(pv_run* run) { delete run; }

int pv_step(pv_run* run) {
    if (!run || run->ended || stepping) return 0;
    Stepping step(run, &step_recorder);
    run->at_page_break = false;
    if (!run->started) start(run);
    pv::clear_stop();
    const bool complete = pv::run_lines();
    ++run->pages;
    if (run->at_page_break) return 1;
    run->ended = true;
    run->read_error = !complete;
    return 0;
}

void pv_finish(pv_run* run) {
    while (pv_step(run)) {
    }
}

int pv_ended(const pv_run* run) { return run && run->ended; }

int pv_read_error(const pv_run* run) { return run && run->read_error; }

int pv_pages(const pv_run* run) { return run ? run->pages : 0; }

const uint8_t* pv_screen(const pv_run* run) {
    if (!run) return nullptr;
    const gfx::Screen& shown = run->at_page_break ? run->finished_page : run->graphics.screen;
    return &shown.px[0][0];
}

const uint32_t* pv_palette(void) { return gfx::rgb; }

int pv_pen_svg(pv_run* run, int page, const char* title, pv_write write, void* context) {
    if (!run || run->started || stepping || !write || page < 1) return -1;
    struct Writer {
        pv_write write;
        void* context;
        static bool to(void* self, const unsigned char* data, std::size_t n) {
            const Writer* w = static_cast<const Writer*>(self);
            return w->write(w->context, data, n) != 0;
        }
    } writer{write, context};
    PenRecording pen;
    pen.wanted = page;
    pen.sink = {Writer::to, &writer};
    pen.title = title ? title : "";
    {
        Stepping step(run, &pen_recorder);
        recording = &pen;
        start(run);
        pv::clear_stop();
        const bool complete = pv::run_lines();
        // The file's last page ends with it; after a read error it is not written.
        if (!pen.written && complete) pen_page_done();
        recording = nullptr;
        run->ended = true;
        run->read_error = !complete && !pen.written;
        run->pages = pen.page - 1;
    }
    if (!pen.written) return 0;
    return pen.stream->close() ? 1 : -1;
}

}  // extern "C"
