// The pen view as cairo draws it from a whole recorded page: the reference
// the streaming writer's pictures are compared with. Relies on the convert
// mode's file runner and cairo; limits: holds every line of a page in memory.
// Usage: pen_reference pdf|ps|svg OUT FILE [a4|letter [W1,...,W8 [PAGE]]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "present/presenter.h"
#include "host/command_file.h"
#include "convert/convert_file.h"

using namespace pv::conv;

namespace {

// Replays a plot file through run_file, gathers each page's pen lines in memory and passes them to
// the document as one whole page. The document's bytes leave through to_file, which reports a
// short write as false. The exit status is 0 only when the run, the document's close and the
// output's fclose all succeed.
bool to_file(void* f, const unsigned char* data, std::size_t n) {
    return std::fwrite(data, 1, n, static_cast<std::FILE*>(f)) == n;
}

class CairoPages : public Pages {
public:
    CairoPages(paper::Document* doc, const paper::PenWidths& w) : doc_(doc), widths_(w) {}
    void pen_line(const paper::PenLine& l) override { page_.lines.push_back(l); }
    // Ignores the page number and the indexed picture: the lines gathered since the last call make
    // the page. Clearing them afterwards keeps them out of the next one.
    bool page(int, const png_writer::Indexed&) override {
        doc_->pen_page(page_, widths_);
        page_.lines.clear();
        return true;
    }
    bool finish() override { return true; }

private:
    // Not owned; main's doc must outlive this object.
    paper::Document* doc_;
    paper::PenWidths widths_;
    paper::PenPage page_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: pen_reference pdf|ps|svg OUT FILE [a4|letter [W1,...,W8 [PAGE]]]\n", stderr);
        return 2;
    }
    const std::string fmt = argv[1];
    const paper::Format format = fmt == "pdf" ? paper::Format::pdf
                                 : fmt == "ps" ? paper::Format::ps
                                               : paper::Format::svg;
    Job job{};
    job.kind = fmt == "pdf" ? Kind::pdf : fmt == "ps" ? Kind::ps : Kind::svg;
    job.pen = true;
    job.sheet = argc > 4 && std::strcmp(argv[4], "letter") == 0 ? paper::Sheet::letter : paper::Sheet::a4;
    paper::InkSet set = paper::InkSet::printing;
    paper::ink_set_named(std::getenv("PLOTVIEW_INKS"), &set);
    job.inks = paper::inks_of(set);
    std::vector<double> w;
    // strtod stops at the separator and one character is skipped: "0.5,1.5" gives 0.5, then 1.5.
    // An empty argument gives no widths, so PAGE can still follow it.
    for (const char* p = argc > 5 ? argv[5] : ""; *p;) {
        char* end;
        w.push_back(std::strtod(p, &end));
        p = *end ? end + 1 : end;
    }
    job.widths = paper::pen_widths_of(w.data(), static_cast<int>(w.size()));
    if (argc > 6) job.pages = {{std::atoi(argv[6]), std::atoi(argv[6])}};  // that page alone
    std::FILE* out = std::fopen(argv[2], "wb");
    int err = 0;
    std::FILE* in = cfile::open(argv[3], &err);
    if (!out || !in) {
        std::perror("pen_reference");
        return 1;
    }
    present::set_presenter(nullptr);
    std::string why;
    std::string title = argv[2];
    // Without a slash, npos + 1 wraps to 0 and the whole name stays.
    title = title.substr(title.rfind('/') + 1);
    auto doc = paper::Document::open(format, job.sheet, job.inks, paper::Sink{to_file, out},
                                     title.c_str(), &why);
    if (!doc) {
        std::fprintf(stderr, "pen_reference: %s\n", why.c_str());
        return 1;
    }
    CairoPages pages(doc.get(), job.widths);
    const FileResult r = run_file(in, argv[3], job, &pages);
    // Closed before fclose, since the document's sink holds out; fclose is checked because it
    // flushes buffered bytes.
    const bool closed = doc->close(&why);
    return r.ok() && closed && std::fclose(out) == 0 ? 0 : 1;
}
