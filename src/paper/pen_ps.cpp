// The pen view as PostScript (DSC 3.0, level 2), written as it is drawn
// (cairo records a whole page first). Relies on the stream's bytes only;
// limits: line art, the title reduced to printable ASCII in its comment.
#include <cmath>

#include "paper/pen_stream.h"
#include "paper/title_text.h"

namespace paper {

namespace {

class PsPen : public PenFormat {
public:
    PsPen(Sink sink, const PenLayout& layout) : out_(sink), layout_(layout) {
        out_.put("%!PS-Adobe-3.0\n%%Creator: plotview\n%%Title: ");
        out_.put(dsc_text(layout.title));  // a line break would end the comment
        out_.put("\n%%DocumentData: Clean7Bit\n%%LanguageLevel: 2\n%%Pages: (atend)\n"
                 "%%BoundingBox: 0 0 ");
        size();
        out_.put("\n%%EndComments\n%%BeginProlog\n"
                 "/m /moveto load def /l /lineto load def /S /stroke load def\n"
                 "%%EndProlog\n%%BeginSetup\n"
                 "/setpagedevice where { pop << /PageSize [");
        size();
        out_.put("] >> setpagedevice } if\n%%EndSetup\n");
    }

    void begin_page() override {
        ++pages_;
        out_.put("%%Page: ");
        out_.num(pages_);
        out_.put(" ");
        out_.num(pages_);
        out_.put("\nsave ");
        out_.precise(layout_.origin_x_pt);
        out_.put(" ");
        out_.precise(layout_.origin_y_pt);
        out_.put(" translate ");
        out_.precise(layout_.unit_pt);
        out_.put(" dup scale 1 setlinecap 1 setlinejoin\n");
    }

    void ink(std::uint32_t rgb, double width_units) override {
        out_.colour(rgb);
        out_.put("setrgbcolor ");
        out_.real(width_units);
        out_.put(" setlinewidth\n");
    }

    void polyline(const std::int32_t* xy, int points) override {
        out_.path(xy, points);
        if (out_.text().size() >= Bytes::block) out_.flush();
    }

    void stroke() override { out_.put("S\n"); }

    void end_page() override { out_.put("restore showpage\n"); }

    void end() override {
        out_.put("%%Trailer\n%%Pages: ");
        out_.num(pages_);
        out_.put("\n%%EOF\n");
        out_.flush();
    }

    bool ok() const override { return out_.ok(); }

private:
    void size() {  // the sheet in whole points, as DSC and devices name it
        out_.num(std::llround(layout_.width_pt));
        out_.put(" ");
        out_.num(std::llround(layout_.height_pt));
    }
    Bytes out_;
    PenLayout layout_;
    long long pages_ = 0;
};

}  // namespace

std::unique_ptr<PenFormat> ps_pen_format(Sink sink, const PenLayout& layout) {
    return std::make_unique<PsPen>(sink, layout);
}

}  // namespace paper
