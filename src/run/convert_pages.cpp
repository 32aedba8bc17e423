// The convert mode's outputs: one document of all pages, or one file a page
// (OUT for a single page, OUT-1, OUT-2 ... for several).
// Relies on the paper layout, the host's output files and PNG writer.
#include "run/convert_pages.h"

#include <cstdio>
#include <cstring>

#include "gfx/graphics.h"
#include "host/outfile.h"
#include "host/shown.h"
#include "run/convert_sixel.h"

namespace pv::conv {

snap::Indexed screen_image() {
    return {&gfx::screen().px[0][0], gfx::width, gfx::height, gfx::width, gfx::rgb, 8};
}

namespace {

bool to_output(void* out, const unsigned char* data, std::size_t n) {
    return static_cast<outfile::Output*>(out)->write(data, n);
}

bool may_commit(const Job& job, const std::string& target) {
    return target == "-" || !job.may_commit || job.may_commit(target);
}

// One document of all pages: PDF or PostScript, or SVG when one page.
class DocumentPages : public Pages {
public:
    DocumentPages(const Job& job, std::string target) : job_(job), target_(std::move(target)) {}

    // *ends_run: whether the failure would recur with the next file (no
    // cairo, no output file), unlike a document refused for this file.
    bool start(bool* ends_run) {
        std::string why;
        *ends_run = true;
        // cairo first: without it no output is begun.
        if (!paper::available(&why) || !out_.open(target_, &why)) return said(why);
        *ends_run = false;
        const paper::Format f = job_.kind == Kind::pdf ? paper::Format::pdf
                                : job_.kind == Kind::ps ? paper::Format::ps
                                                        : paper::Format::svg;
        doc_ = paper::Document::open(f, job_.sheet, job_.inks, paper::Sink{to_output, &out_},
                                     base_of(target_).c_str(), &why);
        if (!doc_) return said((target_ == "-" ? std::string("standard output") : target_) + ": " + why);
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
        if (closed && !may_commit(job_, target_)) {
            out_.abandon();
            return false;
        }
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
    std::string numbered(int n) const { return conv::numbered(target_, n, job_.kind); }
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
        if (!snap::write_png(out.stream(), image, &why, job_.scale)) return fail(out.name() + ": " + why);
        if (!may_commit(job_, name)) return !(failed_ = true);
        if (!out.commit(&why)) return fail(why);
        return true;
    }
    bool write_svg(const std::string& name, const paper::PenPage& p, const snap::Indexed& s) {
        DocumentPages one(job_, name);
        bool ends_run = false;
        const bool ok = one.start(&ends_run) && one.page(p, s) && one.finish();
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

}  // namespace

std::unique_ptr<Pages> pages_for(const Job& job, const std::string& target, bool* ends_run) {
    *ends_run = false;
    if (job.kind == Kind::sixel) return sixel_pages(target);
    if (job.kind == Kind::pdf || job.kind == Kind::ps) {
        auto d = std::make_unique<DocumentPages>(job, target);
        if (!d->start(ends_run)) return nullptr;
        return d;
    }
    return std::make_unique<NumberedPages>(job, target);
}

}  // namespace pv::conv
