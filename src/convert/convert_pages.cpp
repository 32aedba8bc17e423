// The convert mode's outputs: one document of the selected pages, or a file a
// page (OUT alone, or OUT-N for page N). Relies on the paper layout, the pen
// stream, the host's outputs and PNG writer; limits: an SVG page is spooled.
#include "convert/convert_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gfx/graphics.h"
#include "output/outfile.h"
#include "host/msg.h"
#include "convert/convert_sixel.h"

namespace pv::conv {

std::string several_images_message(Kind k) {
    return std::string("standard output: a file of several pages makes several ") + extension(k) +
           " files; name OUT, or use -T pdf or -T ps";
}

bool take_page_options(const Options& o, Job* job) {
    if (!o.pen_widths.empty() && !job->pen) {
        say("--pen-width: the screen view has no pen widths; give --pen (pdf, ps) or -T svg");
        return false;
    }
    job->pages = o.pages;
    job->widths = paper::pen_widths_of(o.pen_widths.data(), static_cast<int>(o.pen_widths.size()));
    return true;
}

namespace {

bool to_output(void* out, const unsigned char* data, std::size_t n) {
    return static_cast<outfile::Output*>(out)->write(data, n);
}

bool may_commit(const Job& job, const std::string& target) {
    return target == "-" || !job.may_commit || job.may_commit(target);
}

bool to_file(void* f, const unsigned char* data, std::size_t n) {
    return std::fwrite(data, 1, n, static_cast<std::FILE*>(f)) == n;
}

paper::Format format_of(Kind k) {
    return k == Kind::pdf ? paper::Format::pdf : k == Kind::ps ? paper::Format::ps : paper::Format::svg;
}

paper::PenFormatMaker pen_format_of(Kind k) {
    return k == Kind::pdf ? paper::pdf_pen_format : k == Kind::ps ? paper::ps_pen_format : paper::svg_pen_format;
}

// One document: the pen view streamed, or the screen view's pages through cairo.
class DocumentPages : public Pages {
public:
    DocumentPages(const Job& job, std::string target) : job_(job), target_(std::move(target)) {}

    // *ends_run: whether the failure would recur with the next file (no
    // cairo, no output file), unlike a document refused for this file.
    bool start(bool* ends_run) {
        std::string why;
        *ends_run = true;
        // cairo first for the screen view: without it no output is begun.
        if (!job_.pen && !paper::available(&why)) return reported(why);
        if (!out_.open(target_, &why)) {
            *ends_run = outfile::failure_ends_run();
            return reported(why);
        }
        *ends_run = false;
        const paper::Sink sink{to_output, &out_};
        if (job_.pen) {
            pen_ = std::make_unique<paper::PenStream>(pen_format_of(job_.kind), job_.sheet, job_.inks,
                                                      job_.widths, sink, title());
            return true;
        }
        doc_ = paper::Document::open(format_of(job_.kind), job_.sheet, job_.inks, sink,
                                     title().c_str(), &why);
        if (!doc_) return reported(out_.name() + ": " + why);
        return true;
    }

    void pen_line(const paper::PenLine& l) override { pen_->line(l); }

    bool page(int, const png_writer::Indexed& s) override {
        if (pen_) pen_->end_page();
        else if (doc_) doc_->screen_page({s.px, s.width, s.height, s.stride});
        else return false;
        ++written_;
        return true;
    }

    bool finish() override {
        if (!pen_ && !doc_) return false;
        if (written_ == 0 && target_ != "-") {  // no selected page: nothing to keep (reported)
            reported("");
            return true;
        }
        std::string why;
        const bool closed = pen_ ? pen_->close() : doc_->close(&why);
        if (pen_ && !closed) why = "the output failed";
        pen_.reset();
        doc_.reset();
        std::string out_why;
        if (closed && !may_commit(job_, target_)) {
            out_.abandon();
            return false;
        }
        if (!out_.commit(&out_why)) return reported(out_why);  // the output's reason comes first
        if (!closed) return reported(target_ + ": " + why);
        return true;
    }

private:
    std::string title() const { return job_.title.empty() ? base_of(target_) : job_.title; }
    bool reported(const std::string& why) {
        if (!why.empty()) say(why);
        pen_.reset();
        doc_.reset();
        out_.abandon();
        return false;
    }
    Job job_;
    std::string target_;
    outfile::Output out_;
    std::unique_ptr<paper::Document> doc_;
    std::unique_ptr<paper::PenStream> pen_;
    int written_ = 0;
};

// One file a page. Without a selection a file of one page is OUT and one of
// several OUT-1, OUT-2 ...: the first page waits, unnamed, until the second
// shows which. With a selection each page is OUT-N by its own number.
class NumberedPages : public Pages {
public:
    NumberedPages(const Job& job, std::string target) : job_(job), target_(std::move(target)) {}

    void pen_line(const paper::PenLine& l) override {
        if (!failed_ && (drawing_ || begin_svg())) drawing_->line(l);
    }

    bool page(int number, const png_writer::Indexed& s) override {
        if (failed_) return false;
        ++count_;
        if (count_ == 2 && target_ == "-") return several_to_stdout();
        if (job_.pen && !end_svg()) return false;
        const bool wait = job_.pages.empty() && count_ == 1;
        if (count_ == 2 && job_.pages.empty() && !write_held()) return false;
        if (wait) {
            held_number_ = number;
            if (!job_.pen) std::memcpy(held_px_, s.px, sizeof held_px_);
            else held_svg_ = std::move(svg_);
            return true;
        }
        const std::string name = target_ == "-" ? target_ : numbered(number);
        if (job_.pen) return commit(svg_.get(), name);
        return write_png(name, s);
    }

    bool finish() override {
        drawing_.reset();
        if (failed_) return false;
        if (count_ == 1 && job_.pages.empty()) {
            if (job_.pen) return commit(held_svg_.get(), target_);
            const png_writer::Indexed s = png_writer::image_of(held_px_);
            return write_png(target_, s);
        }
        return true;
    }

private:
    std::string numbered(int n) const { return conv::numbered(target_, n, job_.kind); }
    bool write_held() {
        const std::string name = numbered(held_number_);
        if (job_.pen) return commit(held_svg_.get(), name);
        const png_writer::Indexed s = png_writer::image_of(held_px_);
        return write_png(name, s);
    }
    bool write_png(const std::string& name, const png_writer::Indexed& image) {
        outfile::Output out;
        std::string why;
        if (!out.open(name, &why)) return fail(why);
        if (!png_writer::write_png(out.stream(), image, &why, job_.scale)) {
            outfile::note_failure(errno);
            return fail(out.name() + ": " + why);
        }
        if (!may_commit(job_, name)) return !(failed_ = true);
        if (!out.commit(&why)) return fail(why);
        return true;
    }
    bool several_to_stdout() {
        drawing_.reset();
        return fail(several_images_message(job_.kind));
    }
    // The page being drawn streams into an unnamed temporary file (gone
    // with the process), since its name may wait on the pages after it; a
    // finished page is copied to its output under its name. On standard
    // output, one page only.
    bool begin_svg() {
        if (target_ == "-" && count_ >= 1) return several_to_stdout();
        svg_.reset(std::tmpfile());
        if (!svg_) return fail(std::string("temporary file: ") + std::strerror(errno));
        drawing_ = std::make_unique<paper::PenStream>(paper::svg_pen_format, job_.sheet, job_.inks,
                                                      job_.widths, paper::Sink{to_file, svg_.get()},
                                                      base_of(target_));
        return true;
    }
    bool end_svg() {
        if (!drawing_ && !begin_svg()) return false;
        const bool ok = drawing_->close() && std::fflush(svg_.get()) == 0;
        drawing_.reset();
        if (!ok) return fail(std::string("temporary file: ") + std::strerror(errno ? errno : EIO));
        return true;
    }
    bool commit(std::FILE* page, const std::string& name) {
        outfile::Output out;
        std::string why;
        if (!out.open(name, &why)) return fail(why);
        std::rewind(page);
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, page)) > 0;)
            if (!out.write(buf, n)) break;
        if (std::ferror(page)) return fail(std::string("temporary file: ") + std::strerror(errno));
        if (!may_commit(job_, name)) return !(failed_ = true);
        if (!out.commit(&why)) return fail(why);
        return true;
    }
    bool fail(const std::string& why) {
        say(why);
        failed_ = true;
        return false;
    }
    Job job_;
    std::string target_;
    int count_ = 0, held_number_ = 0;
    bool failed_ = false;
    std::uint8_t held_px_[gfx::height][gfx::width];
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    File svg_{nullptr, std::fclose}, held_svg_{nullptr, std::fclose};  // the page drawn, the page waiting
    std::unique_ptr<paper::PenStream> drawing_;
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
