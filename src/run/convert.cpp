// The convert mode: each file is run from a fresh start and its pages go to
// their output as each page ends. Relies on the convert mode's names, outputs,
// progress line and file runner.
#include "run/convert.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "gfx/graphics.h"
#include "host/command_file.h"
#include "host/outfile.h"
#include "run/convert_file.h"
#include "run/convert_names.h"
#include "run/convert_pages.h"
#include "run/convert_progress.h"

namespace pv {

using namespace conv;

// Checks the whole request before it touches any output: each refusal of the options or of
// PLOTVIEW_INKS returns 2 ahead of make_folder and pages_for. From there on a failure returns 1,
// even when other files were converted, and 0 means that every file was.
int convert_main(const Options& o) {
    gfx::set_presenter(nullptr);  // nothing is shown
    const std::string& out = o.output;
    if (out.empty()) {
        say("-o: the output name is empty");
        return 2;
    }
    const bool to_stdout = out == "-";
    // With more than one file the name is taken as a folder whatever it looks like, so two files
    // and -o all.pdf mean a folder all.pdf, and -T is then required. out.back() relies on the
    // empty name having been refused above.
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
    // SVG implies the pen view, so it passes the next check without --pen, and --scale is refused
    // for it.
    job.pen = o.pen || job.kind == Kind::svg;
    if (job.pen && (job.kind == Kind::png || job.kind == Kind::sixel)) {
        say("--pen draws vectors: use -T pdf, ps or svg");
        return 2;
    }
    if (o.scale && (job.pen || job.kind != Kind::png)) {
        say(std::string("--scale: ") +
            (job.pen ? "the pen view draws vectors"
                     : "a PDF or PostScript page keeps its size and holds the screen's exact pixels") +
            "; --scale is for the screen view's PNG");
        return 2;
    }
    // A scale of 0 stands for no --scale given and becomes 1.
    job.scale = o.scale ? o.scale : 1;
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
    // Has to come before the first output is opened.
    outfile::protect_inputs(o.files);  // no output replaces an input, by any name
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
            // The slash is added only when missing: stem a with extension png gives plots/a.png
            // for both plots and plots/.
            target = out + (out.back() == '/' ? "" : "/") + stem + "." + extension(job.kind);
            // The name is claimed before the input is opened, so it stays taken even if that file
            // then fails; a later file with the same stem is skipped, not written over the first.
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
        // Either the shared stream, which outlives the loop, or this file's own output, which is
        // destroyed at the end of the pass.
        Pages* into = shared.get();
        if (!into) {
            own = pages_for(job, target);
            into = own.get();
        }
        // Stays false when pages_for returned null, since run_file is then not called, and so the
        // break below ends the run.
        bool output_ok = false;
        bool ok = into && run_file(f, name, job, into, &output_ok);
        std::fclose(f);
        ++progress.done;
        // After a read error ok is false but output_ok may be true: the file's own output is not
        // finished, and the loop goes on.
        if (own && ok && !own->finish()) ok = output_ok = false;
        if (!ok) failed = true;
        // An output that cannot be written has said why and ends the run: the
        // next would fail alike. A file that cannot be read does not.
        if (!output_ok) break;
    }
    // Finished once, after the last file, and also when an earlier file failed or the loop was
    // left early.
    if (shared && !shared->finish()) failed = true;
    clear_progress();
    return failed ? 1 : 0;
}

}  // namespace pv
