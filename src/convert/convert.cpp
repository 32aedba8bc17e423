// The convert mode: each file is run from a fresh start and its pages go to
// their output as each page ends; with several files, in worker processes.
// Relies on the convert mode's names, outputs, progress line, file runner and jobs.
#include "convert/convert.h"

#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "gfx/graphics.h"
#include "paper/source_date.h"
#include "present/presenter.h"
#include "host/command_file.h"
#include "host/console.h"
#include "output/outfile.h"
#include "host/signals.h"
#include "convert/convert_file.h"
#include "convert/parallel/convert_jobs.h"
#include "convert/convert_names.h"
#include "convert/convert_out.h"
#include "convert/convert_pages.h"
#include "convert/convert_progress.h"
#include "run/reader/reader.h"
#include "term/picture.h"

namespace pv {

using namespace conv;

namespace {

// What every file of the run shares, and the file being converted.
struct Run {
    const Options* o = nullptr;
    Job job{};
    bool to_stdout = false, into_folder = false;
    bool one_document = false;     // every file's pages into OUT, in turn
    std::set<std::string> made;    // names claimed in this process
    std::vector<std::string> targets;  // of each file, in a parallel run
    std::vector<bool> shares_names;    // of each file, in a parallel run
    std::size_t index = 0;           // the file being converted, in a parallel run
    std::unique_ptr<Pages> shared;  // standard output's one stream, or the one document
    std::string file;               // the input being converted
    bool usage = false;             // it asked standard output for several images
    bool refused = false;           // a name it would write is taken
    bool output_lost = false;       // an output failed as the next file's would
} run;

// Whether name may be written: a name made earlier in the run is refused.
// In a worker, the parent holds the names files may share; a name no other
// file could give is decided here.
bool claim(const std::string& name) {
    const bool granted = in_worker() && run.shares_names[run.index] ? claim_in_worker(name)
                                                                     : run.made.insert(name).second;
    run.refused |= !granted;
    if (!granted)
        say(run.file + ": not converted: " + name +
            " is made from an earlier file");
    return granted;
}

bool one_image_a_page() { return run.job.kind == Kind::png || run.job.kind == Kind::svg; }
// PDF, PostScript and SVG are made by cairo, in inks.
bool on_paper(Kind k) { return k == Kind::pdf || k == Kind::ps || k == Kind::svg; }

void say_several_images() {
    say(several_images_message(run.job.kind));
    run.usage = true;
}

// The pages of one file, or of standard output's one stream, which is begun
// at the first page: no page, nothing written. A file's output is begun
// before the file is read, and abandoned when it gets no page.
class FilePages : public Pages {
public:
    explicit FilePages(std::string target) : target_(std::move(target)) {}

    bool begin() {
        bool ends_run = false;
        inner_ = pages_for(run.job, target_, &ends_run);
        return inner_ || lost(ends_run);
    }

    void pen_line(const paper::PenLine& line) override {
        // A second image for standard output is refused at its page's end.
        if (failed_ || (one_image_a_page() && count_ >= 1 && target_ == "-")) return;
        if (!inner_ && !begin()) {
            failed_ = true;
            return;
        }
        inner_->pen_line(line);
    }

    bool page(int number, const png_writer::Indexed& screen) override {
        if (failed_) return false;
        ++count_;
        if (one_image_a_page() && count_ > 1 && target_ == "-") {
            say_several_images();
            inner_.reset();  // its held page is not written
            failed_ = true;
            return false;
        }
        if ((!inner_ && !begin()) || !inner_->page(number, screen)) {
            failed_ = true;
            return inner_ ? lost(outfile::failure_ends_run()) : false;
        }
        return true;
    }

    bool finish() override {
        if (count_ == 0) inner_.reset();  // abandoned
        if (!inner_) return true;
        // Sixel pages are written as they come: the name is claimed before
        // they are put under it (the other outputs claim their names as
        // they commit them).
        if (run.job.kind == Kind::sixel && target_ != "-" && !claim(target_)) {
            inner_.reset();
            return false;
        }
        const bool ok = inner_->finish();
        inner_.reset();
        return ok || lost(outfile::failure_ends_run());
    }

private:
    static bool lost(bool ends_run) {
        run.output_lost |= ends_run && !run.refused;
        return false;
    }
    std::string target_;
    int count_ = 0;
    bool failed_ = false;
    std::unique_ptr<Pages> inner_;
};

std::string target_of(const std::string& name) {
    const std::string& out = run.o->output;
    if (!run.into_folder) return out;
    const std::string stem = stem_of(base_of(name == "-" ? std::string("stdin") : name));
    return out + (out.back() == '/' ? "" : "/") + stem + "." + extension(run.job.kind);
}

// One file: open, run, finish. The same in a worker and in turn.
Outcome convert_one(const std::string& name) {
    run.file = name;
    run.usage = run.refused = run.output_lost = false;
    int err = 0;
    std::FILE* f = cfile::open(name, &err);  // "-" is standard input
    if (!f) {
        say(name + ": " + std::strerror(err));
        return Outcome::failed;
    }
    FilePages own(target_of(name));
    Pages* into = run.shared ? run.shared.get() : &own;
    if (!run.shared && !own.begin()) {
        std::fclose(f);
        return run.output_lost ? Outcome::ends_run : Outcome::failed;
    }
    const FileResult r = run_file(f, name, run.job, into);
    std::fclose(f);
    bool ok = r.ok();
    // A missing page still leaves the pages that exist to be written.
    if (!run.shared && r.read && r.output && !own.finish()) ok = false;
    if (run.usage) return Outcome::usage;
    // An output that cannot be written where the next would fail alike (a
    // full disk, a folder that refuses) has reported why and ends the run. One
    // whose own name is at fault (a folder in its place), a file that cannot
    // be read, or whose names are taken, does not.
    if (run.output_lost) return Outcome::ends_run;
    return ok ? Outcome::converted : Outcome::failed;
}

Outcome convert_numbered(std::size_t i) {
    run.index = i;
    return convert_one(run.o->files[i]);
}

// Whether file i could claim name: its target, or a page's name numbered from it.
bool could_name(std::size_t i, const std::string& name) { return may_give_name(run.targets[i], name); }

// Looks up the names file i will most likely write, in this process, before
// a worker converts it. A name a folder has never held is looked up under
// the folder's lock, the one this process takes to link each output in:
// workers that looked up new names there held up those links, and the
// workers waiting for their next file with them. Looked up here first, the
// name is in the kernel's cache when the worker asks, found without the lock.
void look_up_names(std::size_t i) {
    struct stat st;
    const std::string& target = run.targets[i];
    ::lstat(target.c_str(), &st);
    if (!one_image_a_page()) return;
    for (int page = 1; page <= 2; ++page) ::lstat(numbered(target, page, run.job.kind).c_str(), &st);
}

// A file the run ended before, named once.
void say_not_run(const std::string& name) { say(name + ": not converted: the run ended at an earlier file"); }

int status_of(Outcome worst) {
    return worst == Outcome::usage ? 2 : worst == Outcome::converted ? 0 : 1;
}

Outcome worse(Outcome a, Outcome b) {
    auto rank = [](Outcome x) { return x == Outcome::usage ? 3 : x == Outcome::converted ? 0 : 1; };
    return rank(b) > rank(a) ? b : a;
}

// Pages a regular file gives (those --pages selects), read without drawing;
// -1 when it cannot be read twice.
int pages_in(const std::string& name) {
    struct stat st;  // a FIFO or a device is not opened twice
    if (name == "-" || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int err = 0;
    std::FILE* f = cfile::open(name, &err);
    if (!f) return -1;
    reset_reader();
    open_source(f);
    int breaks = 0, pages = -1;
    ReadResult r;
    while ((r = read_next()) == ReadResult::line) breaks += comand == '/';
    if (r == ReadResult::end) {
        pages = 0;
        for (int n = 1; n <= breaks + 1; ++n) pages += page_selected(run.o->pages, n);
    }
    std::fclose(f);
    return pages;
}

int processors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// The checks that need no file read: 0 when the run can go, else its status
// (reported).
int refused_usage(const Options& o) {
    const std::string& out = o.output;
    if (out.empty()) {
        say("-o: the output name is empty");
        return 2;
    }
    int dashes = 0;
    for (const std::string& f : o.files) dashes += f == "-";
    if (dashes > 1) {
        say("-: standard input is given twice; it can be read once");
        return 2;
    }
    Job& job = run.job;
    OutPlan plan;
    if (const int status = plan_output(o, &plan)) return status;
    job.kind = plan.kind;
    job.title = plan.title;
    job.may_commit = claim;
    run.to_stdout = plan.to_stdout;
    run.into_folder = plan.into_folder;
    run.one_document = plan.one_document;
    job.pen = o.pen || job.kind == Kind::svg;
    if (job.pen && (job.kind == Kind::png || job.kind == Kind::sixel)) {
        say("--pen draws vectors: use -T pdf, ps or svg");
        return 2;
    }
    if (o.scale && (job.pen || job.kind != Kind::png)) {
        say(std::string("--scale: ") +
            (job.pen                    ? "the pen view draws vectors"
             : job.kind == Kind::sixel ? "a sixel picture is the screen at its own size"
                                       : "a PDF or PostScript page keeps its size and holds the "
                                         "screen's exact pixels") +
            "; --scale is for the screen view's PNG");
        return 2;
    }
    job.scale = o.scale ? o.scale : 1;
    if (o.paper_given && (job.kind == Kind::png || job.kind == Kind::sixel)) {
        say(std::string("--paper: ") +
            (job.kind == Kind::png ? "a PNG is the screen's pixels, on no sheet"
                                   : "a sixel picture is the screen at its own size") +
            "; --paper is for PDF, PostScript and SVG");
        return 2;
    }
    if (run.to_stdout && one_image_a_page() &&
        (o.files.size() > 1 || (o.files.size() == 1 && pages_in(o.files[0]) > 1))) {
        if (o.files.size() > 1)
            say(std::string("-o -: several files make several ") + extension(job.kind) +
                " files; name a folder, or use -T pdf or -T ps");
        else
            say_several_images();
        return 2;
    }
    if (run.to_stdout && format_name(job.kind) && ::isatty(STDOUT_FILENO) == 1) {
        say(std::string("-o -: standard output is a terminal; ") + format_name(job.kind) +
            " is not written to it: give -o FILE, or -T sixel for a picture on the terminal");
        return 2;
    }
    job.sheet = o.paper == "letter" ? paper::Sheet::letter : paper::Sheet::a4;
    // Inks colour paper and the pen view; a PNG is in the screen's colours.
    paper::InkSet set{};
    const char* ink_name = std::getenv("PLOTVIEW_INKS");
    if (on_paper(job.kind) && !paper::ink_set_named(ink_name, &set)) {
        say(std::string("PLOTVIEW_INKS=") + ink_name +
            ": not an ink set (screen, mono, or unset for printing inks)");
        return 2;
    }
    if (on_paper(job.kind)) job.inks = paper::inks_of(set);
    const paper::SourceDate date = paper::source_date();
    if (on_paper(job.kind) && !job.pen && date.state == paper::SourceDate::State::malformed) {
        say("SOURCE_DATE_EPOCH=" + date.text + ": not a date (seconds since 1970, up to the year 9999)");
        return 2;
    }
    if (!take_page_options(o, &job)) return 2;
    return 0;
}

// The files in worker processes; returns the first file left to convert in
// turn (a full disk met while later files held space), or the number of
// files. The names the files before it made stay made.
std::size_t convert_parallel(const Options& o, int jobs, Outcome* worst) {
    std::string why;
    // Workers share what is loaded before they start: cairo, once.
    if (on_paper(run.job.kind)) paper::available(&why);
    if (run.job.kind == Kind::sixel) term::sixel_available(&why);
    for (const std::string& name : o.files) run.targets.push_back(target_of(name));
    run.shares_names = may_share_names(run.targets);
    const std::vector<Outcome> outcomes =
        convert_in_parallel(o.files, jobs, convert_numbered, could_name, look_up_names, &run.made);
    std::size_t first = outcomes.size();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i] == Outcome::in_turn) {
            progress.done = first = std::min(first, i);
            continue;
        }
        *worst = worse(*worst, outcomes[i]);
        if (outcomes[i] == Outcome::not_run) say_not_run(o.files[i]);
    }
    return first;
}

// Each file allocates and frees the same buffers again: the screen, the
// encoder's. By default malloc gives them back to the kernel between files,
// and the next file faults them in anew, page by page, a cost that grows
// with the number of workers faulting at once. A few MiB kept spare avoid it.
void keep_memory_between_files() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

}  // namespace

int convert_main(const Options& o) {
    present::set_presenter(nullptr);  // nothing is shown
    run.o = &o;
    // A reader of the output that has gone away ends the run at once; so does kill -PIPE.
    sigs::end_by_sigpipe();
    if (const int status = refused_usage(o)) return status;
    keep_memory_between_files();

    std::string why;
    outfile::protect_inputs(o.files);  // no output replaces an input, by any name
    if (run.into_folder && !outfile::make_folder(o.output, &why)) {
        say(why);
        return 1;
    }
    start_progress(con::errors_to_terminal(), o.files.size());
    const int jobs = o.jobs > 0 ? o.jobs : processors();
    Outcome worst = Outcome::converted;
    std::size_t first = 0;  // the first file to convert in turn
    // One document is written by one process, its files in turn: its
    // pages are in the order of the files whatever -j says.
    if (!run.to_stdout && !run.one_document && o.files.size() > 1 && jobs > 1)
        first = convert_parallel(o, jobs, &worst);
    // Standard output is one stream for every file; so is one document.
    if (run.to_stdout || run.one_document) run.shared = std::make_unique<FilePages>(o.output);
    for (std::size_t i = first; i < o.files.size(); ++i) {
        if (progress.files > 1) show_progress();
        const Outcome r = convert_one(o.files[i]);
        ++progress.done;
        worst = worse(worst, r);
        if (r == Outcome::ends_run) {
            while (++i < o.files.size()) say_not_run(o.files[i]);
            break;
        }
    }
    if (run.shared && !run.shared->finish()) worst = worse(worst, Outcome::failed);
    run.shared.reset();
    clear_progress();
    return status_of(worst);
}

}  // namespace pv
