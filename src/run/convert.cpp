// The convert mode: each file is run from a fresh start with a page recorder
// in place of the page-break prompt; each page goes to its output as the page
// ends. Relies on the paper layout, the host's output files and snapshot
// writer; limits: a pen-view page is held in memory until it ends.
#include "run/convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/plot_state.h"
#include "gfx/graphics.h"
#include "host/command_file.h"
#include "host/outfile.h"
#include "host/snapshot.h"
#include "paper/document.h"
#include "run/reader.h"
#include "run/run_driver.h"
#include "screen/screen.h"

namespace pv {

namespace {

enum class Kind { png, pdf, ps, svg };

struct Job {
    Kind kind;
    bool pen;
    paper::Sheet sheet;
    paper::Inks inks;
};

void say(const std::string& line) { std::fprintf(stderr, "plotview: %s\n", line.c_str()); }

const char* extension(Kind k) {
    switch (k) {
        case Kind::png: return "png";
        case Kind::pdf: return "pdf";
        case Kind::ps: return "ps";
        case Kind::svg: return "svg";
    }
    return "";
}

bool kind_named(const std::string& name, Kind* k) {
    for (Kind c : {Kind::png, Kind::pdf, Kind::ps, Kind::svg})
        if (name == extension(c)) {
            *k = c;
            return true;
        }
    return false;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The name's extension (lower case, without the dot), empty when none.
std::string extension_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

// path without its extension: "out.png" gives "out", "dir/x" gives "dir/x".
std::string stem_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path;
    return path.substr(0, dot);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- the pages of one run ----

paper::PenPage pen;  // the pen view of the page being drawn

void record_line(double x1, double y1, double x2, double y2) {
    pen.lines.push_back({x1, y1, x2, y2, static_cast<std::uint8_t>(gfx::getcolor() & 7)});
}

void record_text(double x, double y, const char* text) {
    const gfx::TextSettings t = gfx::gettextsettings();
    paper::add_text(&pen, x, y, text, {t.font, t.direction, t.horiz, t.vert},
                    static_cast<std::uint8_t>(gfx::getcolor() & 7));
}

snap::Indexed screen_image() {
    return {&gfx::screen().px[0][0], gfx::width, gfx::height, gfx::width, gfx::rgb, 8};
}

bool to_output(void* out, const unsigned char* data, std::size_t n) {
    return static_cast<outfile::Output*>(out)->write(data, n);
}

// Where the pages of one or more runs go. page() takes a finished page, as
// the screen shows it and as the pen drew it; false once the output has
// failed, with the reason already said.
class Pages {
public:
    virtual ~Pages() = default;
    virtual bool page(const paper::PenPage& pen_page, const snap::Indexed& screen) = 0;
    virtual bool finish() = 0;  // false with the reason said
};

// One document of all pages: PDF or PostScript, or SVG when one page.
class DocumentPages : public Pages {
public:
    DocumentPages(const Job& job, std::string target) : job_(job), target_(std::move(target)) {}

    bool start() {
        std::string why;
        // cairo first: without it no output is begun.
        if (!paper::available(&why) || !out_.open(target_, &why)) return said(why);
        const paper::Format f = job_.kind == Kind::pdf ? paper::Format::pdf
                                : job_.kind == Kind::ps ? paper::Format::ps
                                                        : paper::Format::svg;
        doc_ = paper::Document::open(f, job_.sheet, job_.inks, paper::Sink{to_output, &out_},
                                     base_of(target_).c_str(), &why);
        if (!doc_) return said(why);
        return true;
    }

    bool page(const paper::PenPage& pen_page, const snap::Indexed& s) override {
        if (!doc_) return false;
        if (job_.pen) doc_->pen_page(pen_page);
        else doc_->screen_page({s.px, s.width, s.height, s.stride});
        return true;
    }

    bool finish() override {
        if (!doc_) return false;
        std::string why;
        const bool closed = doc_->close(&why);
        doc_.reset();
        std::string out_why;
        if (!out_.commit(&out_why)) return said(out_why);  // the output's reason comes first
        if (!closed) return said(target_ + ": " + why);
        return true;
    }

private:
    bool said(const std::string& why) {
        say(why);
        doc_.reset();
        out_.abandon();
        return false;
    }
    Job job_;
    std::string target_;
    outfile::Output out_;
    std::unique_ptr<paper::Document> doc_;
};

// One file a page: OUT for a single page, OUT-1, OUT-2 ... for several. The
// first page is held until the second shows whether it needs its number.
class NumberedPages : public Pages {
public:
    NumberedPages(const Job& job, std::string target) : job_(job), target_(std::move(target)) {}

    bool page(const paper::PenPage& pen_page, const snap::Indexed& s) override {
        if (failed_) return false;
        ++count_;
        if (count_ == 1) {
            if (job_.pen) held_pen_ = pen_page;
            else std::memcpy(held_px_, s.px, sizeof held_px_);
            return true;
        }
        if (target_ == "-") {
            say(std::string("standard output: a file of several pages makes several ") +
                extension(job_.kind) + " files; name OUT, or use -T pdf or -T ps");
            return !(failed_ = true);
        }
        if (count_ == 2 && !write_held(numbered(1))) return false;
        return write_one(numbered(count_), pen_page, s);
    }

    bool finish() override {
        if (failed_) return false;
        if (count_ == 1) return write_held(target_);
        return true;
    }

private:
    // out.png gives out-1.png, OUT.PNG gives OUT-1.PNG, out gives out-1.png.
    std::string numbered(int n) const {
        const std::string stem = stem_of(target_);
        const std::string ext = stem.size() < target_.size() ? target_.substr(stem.size())
                                                              : std::string(".") + extension(job_.kind);
        return stem + "-" + std::to_string(n) + ext;
    }
    bool write_held(const std::string& name) {
        const snap::Indexed s{&held_px_[0][0], gfx::width, gfx::height, gfx::width, gfx::rgb, 8};
        return write_one(name, held_pen_, s);
    }
    bool write_one(const std::string& name, const paper::PenPage& p, const snap::Indexed& s) {
        return job_.pen ? write_svg(name, p, s) : write_png(name, s);
    }
    bool write_png(const std::string& name, const snap::Indexed& image) {
        outfile::Output out;
        std::string why;
        if (!out.open(name, &why)) return fail(why);
        if (!snap::write_png(out.stream(), image, &why)) return fail(name + ": " + why);
        if (!out.commit(&why)) return fail(why);
        return true;
    }
    bool write_svg(const std::string& name, const paper::PenPage& p, const snap::Indexed& s) {
        DocumentPages one(job_, name);
        const bool ok = one.start() && one.page(p, s) && one.finish();
        failed_ = !ok;
        return ok;
    }
    bool fail(const std::string& why) {
        say(why);
        failed_ = true;
        return false;
    }
    Job job_;
    std::string target_;
    int count_ = 0;
    bool failed_ = false;
    std::uint8_t held_px_[gfx::height][gfx::width];
    paper::PenPage held_pen_;
};

Pages* current = nullptr;
bool output_failed = false;

void page_done() {
    if (!output_failed && !current->page(pen, screen_image())) output_failed = true;
    pen.lines.clear();
}

const PageRecorder screen_recorder{nullptr, nullptr, page_done};
const PageRecorder pen_recorder{record_line, record_text, page_done};

std::unique_ptr<Pages> pages_for(const Job& job, const std::string& target) {
    if (job.kind == Kind::pdf || job.kind == Kind::ps) {
        auto d = std::make_unique<DocumentPages>(job, target);
        if (!d->start()) return nullptr;
        return d;
    }
    return std::make_unique<NumberedPages>(job, target);
}

// ---- progress on a terminal ----

struct Progress {
    bool on = false;
    std::size_t files = 0, done = 0;
    std::FILE* f = nullptr;  // the file being read, when large
    long long size = 0;
    std::string name;
};
Progress progress;
constexpr long long large_file = 4ll << 20;

void show_progress() {
    if (!progress.on) return;
    std::string line = "\rplotview: ";
    if (progress.files > 1)
        line += std::to_string(progress.done) + " of " + std::to_string(progress.files) + " files";
    if (progress.f) {
        const long at = std::ftell(progress.f);
        if (progress.files > 1) line += ", ";
        line += progress.name + " " +
                std::to_string(at < 0 ? 0 : static_cast<long long>(at) * 100 / progress.size) + "%";
    }
    std::fprintf(stderr, "%s\x1b[K", line.c_str());
    std::fflush(stderr);
}

void clear_progress() {
    if (progress.on) std::fputs("\r\x1b[K", stderr);
}

// ---- one file ----

// Runs the open command file from a fresh start into the pages. False when
// the file could not be read to its end or an output failed.
bool run_file(std::FILE* f, const std::string& name, const Job& job, Pages* into) {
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
    return complete && !output_failed;
}


}  // namespace

int convert_main(const Options& o) {
    gfx::set_presenter(nullptr);  // nothing is shown
    const std::string& out = o.output;
    if (out.empty()) {
        say("-o: the output name is empty");
        return 2;
    }
    const bool to_stdout = out == "-";
    const bool into_folder =
        !to_stdout && (o.files.size() > 1 || out.back() == '/' || outfile::is_folder(out));
    Job job{};
    if (!o.format.empty()) {
        kind_named(o.format, &job.kind);
    } else if (into_folder) {
        say("-o " + out + ": a folder (" +
            (o.files.size() > 1 ? "several FILEs" : "named as one") +
            ") takes its format from -T png, pdf, ps or svg");
        return 2;
    } else if (to_stdout || !kind_named(extension_of(out), &job.kind)) {
        say("-o " + out + ": cannot tell the format from the name; give -T png, pdf, ps or svg");
        return 2;
    }
    job.pen = o.pen || job.kind == Kind::svg;
    if (job.pen && job.kind == Kind::png) {
        say("--pen draws vectors: use -T pdf, ps or svg");
        return 2;
    }
    if (to_stdout && o.files.size() > 1 && (job.kind == Kind::png || job.kind == Kind::svg)) {
        say(std::string("-o -: several files make several ") + extension(job.kind) +
            " files; name a folder, or use -T pdf or -T ps");
        return 2;
    }
    job.sheet = o.paper == "letter" ? paper::Sheet::letter : paper::Sheet::a4;
    paper::InkSet set;
    const char* ink_name = std::getenv("PLOTVIEW_INKS");
    if (!paper::ink_set_named(ink_name, &set)) {
        say(std::string("PLOTVIEW_INKS=") + ink_name +
            ": not an ink set (screen, mono, or unset for printing inks)");
        return 2;
    }
    job.inks = paper::inks_of(set);

    std::string why;
    if (into_folder && !outfile::make_folder(out, &why)) {
        say(why);
        return 1;
    }
    progress = Progress{};
    progress.on = outfile::stderr_is_terminal();
    progress.files = o.files.size();

    // Standard output is one stream for every file.
    std::unique_ptr<Pages> shared;
    if (to_stdout) {
        shared = pages_for(job, out);
        if (!shared) return 1;
    }
    bool failed = false;
    std::set<std::string> made;
    for (const std::string& name : o.files) {
        if (progress.files > 1) show_progress();
        std::string target = out;
        if (into_folder) {
            const std::string stem = stem_of(base_of(name == "-" ? std::string("stdin") : name));
            target = out + (out.back() == '/' ? "" : "/") + stem + "." + extension(job.kind);
            if (!made.insert(target).second) {
                clear_progress();
                say(name + ": not converted: " + target + " is made from an earlier file");
                failed = true;
                ++progress.done;
                continue;
            }
        }
        int err = 0;
        std::FILE* f = cfile::open(name, &err);  // "-" is standard input
        if (!f) {
            clear_progress();
            say(name + ": " + std::strerror(err));
            failed = true;
            ++progress.done;
            continue;
        }
        std::unique_ptr<Pages> own;
        Pages* into = shared.get();
        if (!into) {
            own = pages_for(job, target);
            into = own.get();
        }
        bool ok = into && run_file(f, name, job, into);
        bool output_ok = into && !output_failed;
        std::fclose(f);
        ++progress.done;
        if (own && ok && !own->finish()) ok = output_ok = false;
        if (!ok) failed = true;
        // An output that cannot be written has said why and ends the run: the
        // next would fail alike. A file that cannot be read does not.
        if (!output_ok) break;
    }
    if (shared && !shared->finish()) failed = true;
    clear_progress();
    return failed ? 1 : 0;
}

}  // namespace pv
