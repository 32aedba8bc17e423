// What OUT names in the convert mode, and the format. A folder is made only
// when asked for (an existing folder, or a name ending in /): several FILEs
// into a PDF or PostScript name make one document of all their pages.
// Relies on the convert mode's names and outfile::is_folder.
#include "convert/convert_out.h"

#include "convert/convert_progress.h"
#include "output/outfile.h"

namespace pv::conv {

namespace {

int refused(const std::string& why) {
    say(why);
    return 2;
}

// Where -T and OUT's extension name different formats: "-T svg -o x.png".
bool formats_differ(const Options& o, const OutPlan& plan) {
    Kind named;
    return !o.format.empty() && !plan.to_stdout && !plan.into_folder &&
           kind_named(extension_of(o.output), &named) && named != plan.kind;
}

// A document on standard output is titled after its input: the file's
// name, or the first one's with the number of the others.
std::string title_of_stream(const Options& o) {
    const std::string& first = o.files[0];
    std::string title = first == "-" ? std::string("standard input") : base_of(first);
    if (o.files.size() > 1)
        title.append(" and ").append(std::to_string(o.files.size() - 1)).append(o.files.size() == 2 ? " other" : " others");
    return title;
}

}  // namespace

int plan_output(const Options& o, OutPlan* plan) {
    const std::string& out = o.output;
    const bool several = o.files.size() > 1;
    plan->to_stdout = out == "-";
    plan->into_folder = !plan->to_stdout && (out.back() == '/' || outfile::is_folder(out));
    if (!o.format.empty()) {
        kind_named(o.format, &plan->kind);
    } else if (plan->into_folder) {
        return refused("-o " + out + ": a folder takes its format from -T png, pdf, ps or svg");
    } else if (plan->to_stdout || !kind_named(extension_of(out), &plan->kind)) {
        return refused("-o " + out + ": cannot tell the format from the name; give -T png, pdf, ps or svg" +
                       (several && !plan->to_stdout ? " (a folder for several FILEs ends in /)" : ""));
    }
    if (formats_differ(o, *plan))
        return refused("-T " + o.format + " -o " + out + ": -T and the name's extension ." +
                       extension_of(out) + " name different formats; give one");
    const bool document = plan->kind == Kind::pdf || plan->kind == Kind::ps;
    if (several && !plan->to_stdout && !plan->into_folder) {
        if (!document)
            return refused("-o " + out + ": several FILEs make several " + extension(plan->kind) +
                           " files, which go into a folder: name an existing folder, or end OUT with /");
        plan->one_document = true;
    }
    if (plan->to_stdout) plan->title = title_of_stream(o);
    return 0;
}

}  // namespace pv::conv
