// The convert mode's sixel output: each finished page as a 640 x 402 sixel
// image (padded to whole bands), appended to one file or standard output, as
// a terminal would be sent them. Relies on the terminal picture's encoder.
#include "convert/convert_sixel.h"

#include "output/outfile.h"
#include "term/picture.h"

namespace pv::conv {

namespace {

class SixelPages : public Pages {
public:
    explicit SixelPages(std::string target) : target_(std::move(target)) {}

    bool start() {
        std::string why;
        // chafa first: without it no output is begun.
        if (!term::sixel_available(&why) || !out_.open(target_, &why)) return fail(why);
        return true;
    }

    void pen_line(const paper::PenLine&) override {}  // the screen view only

    bool page(int, const png_writer::Indexed&) override {
        if (failed_) return false;
        std::string bytes, why;
        if (!term::encode_sixel_1x(gfx::screen(), &bytes, &why)) return fail(why);
        if (out_.write(bytes.data(), bytes.size())) return true;
        out_.commit(&why);  // fails, giving the output's reason
        return fail(why);
    }

    bool finish() override {
        if (failed_) return false;
        std::string why;
        if (!out_.commit(&why)) return fail(why);
        return true;
    }

private:
    bool fail(const std::string& why) {
        say(why);
        out_.abandon();
        failed_ = true;
        return false;
    }
    std::string target_;
    outfile::Output out_;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Pages> sixel_pages(const std::string& target) {
    auto p = std::make_unique<SixelPages>(target);
    if (!p->start()) return nullptr;
    return p;
}

}  // namespace pv::conv
