// The pen view as SVG, written as it is drawn (cairo records a whole page
// first): a group for each change of ink, a path element for a few
// polylines, coordinates in 0.001 mm. Relies on the stream's bytes; limits: one page.
#include "paper/pen_stream.h"
#include "paper/title_text.h"

namespace paper {

namespace {

constexpr int polylines_a_path = 32;

class SvgPen : public PenFormat {
public:
    SvgPen(Sink sink, const PenLayout& layout) : out_(sink), layout_(layout) {
        out_.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
        out_.real(layout.width_pt);
        out_.put("pt\" height=\"");
        out_.real(layout.height_pt);
        out_.put("pt\" viewBox=\"0 0 ");
        out_.real(layout.width_pt);
        out_.put(" ");
        out_.real(layout.height_pt);
        out_.put("\">\n<title>");
        for (char c : utf8_text(layout.title)) {
            switch (c) {
                case '&': out_.put("&amp;"); break;
                case '<': out_.put("&lt;"); break;
                case '>': out_.put("&gt;"); break;
                case '"': out_.put("&quot;"); break;
                case '\'': out_.put("&apos;"); break;
                default: out_.text() += c;
            }
        }
        out_.put("</title>\n");
    }

    void begin_page() override {
        // Plot y runs up, SVG's down: one transform for the whole page.
        out_.put("<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
                 "transform=\"matrix(");
        out_.precise(layout_.unit_pt);
        out_.put(" 0 0 ");
        out_.precise(-layout_.unit_pt);
        out_.put(" ");
        out_.precise(layout_.origin_x_pt);
        out_.put(" ");
        out_.precise(layout_.height_pt - layout_.origin_y_pt);
        out_.put(")\">\n");
    }

    void ink(std::uint32_t rgb, double width_units) override {
        if (in_ink_) out_.put("</g>\n");
        char colour[8];
        static const char hex[] = "0123456789abcdef";
        colour[0] = '#';
        for (int i = 0; i < 6; ++i) colour[1 + i] = hex[(rgb >> (20 - 4 * i)) & 0xF];
        colour[7] = 0;
        out_.put("<g stroke=\"");
        out_.put(colour);
        out_.put("\" stroke-width=\"");
        out_.real(width_units);
        out_.put("\">\n");
        in_ink_ = true;
    }

    // Polylines share a path element, a few at a time: librsvg takes many
    // times longer over one path of many crossing polylines than over as
    // many elements, and it refuses a document of more than a million
    // elements. After M, the pairs are lines.
    void polyline(const std::int32_t* xy, int points) override {
        std::string& t = out_.text();
        if (in_path_ == polylines_a_path) stroke();
        t += in_path_ ? "M" : "<path d=\"M";
        ++in_path_;
        for (int i = 0; i < points; ++i) {
            if (i > 0) t += ' ';
            out_.num(xy[2 * i]);
            t += ' ';
            out_.num(xy[2 * i + 1]);
        }
        if (t.size() >= Bytes::block) out_.flush();
    }

    void stroke() override {
        if (in_path_) out_.put("\"/>\n");
        in_path_ = 0;
    }

    void end_page() override {
        if (in_ink_) out_.put("</g>\n");
        in_ink_ = false;
        out_.put("</g>\n");
    }

    void end() override {
        out_.put("</svg>\n");
        out_.flush();
    }

    bool ok() const override { return out_.ok(); }

private:
    Bytes out_;
    PenLayout layout_;
    bool in_ink_ = false;
    int in_path_ = 0;  // polylines in the open path element
};

}  // namespace

std::unique_ptr<PenFormat> svg_pen_format(Sink sink, const PenLayout& layout) {
    return std::make_unique<SvgPen>(sink, layout);
}

}  // namespace paper
