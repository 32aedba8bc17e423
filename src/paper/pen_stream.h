// The pen view written as it is drawn: PDF, PostScript or SVG line art in
// constant memory (cairo records a whole page before it writes a byte).
// Relies on the pen-view layout of paper/document.h; limits: strokes only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paper/document.h"
#include "paper/pen_clip.h"

namespace paper {

// Bytes on their way to a sink, gathered into blocks; counts what it wrote.
class Bytes {
public:
    explicit Bytes(Sink sink) : sink_(sink) {}
    void put(std::string_view s) {
        text_.append(s);
        if (text_.size() >= block) flush();
    }
    void num(long long n);
    // A real number with up to 6 decimals and no trailing zeros.
    void real(double v);
    // A real number to 12 significant digits, for the page's transform.
    void precise(double v);
    // "R G B " of a 0xRRGGBB colour, each from 0 to 1.
    void colour(std::uint32_t rgb);
    // "x y m x y l x y l ... ": a polyline as PDF and PostScript paths are
    // written (PostScript's prolog names moveto and lineto m and l). Not flushed.
    void path(const std::int32_t* xy, int points);
    bool flush();
    bool ok() const { return ok_; }
    long long written() const { return written_ + static_cast<long long>(text_.size()); }
    std::string& text() { return text_; }  // for formats that write into the block themselves

    static constexpr std::size_t block = 1 << 16;

private:
    Sink sink_;
    std::string text_;
    long long written_ = 0;
    bool ok_ = true;
};

// Where the pen view's page lies: a coordinate unit of 1/100 plot unit
// (0.001 mm), plot y up, and the frame's origin in points from the
// sheet's lower left corner.
struct PenLayout {
    double width_pt, height_pt;
    double unit_pt;         // points per coordinate unit
    double origin_x_pt, origin_y_pt;
    std::string title;      // as given: each format makes it safe
};
constexpr double units_per_plot_unit = 100;

// One format's writer. The stream calls begin_page, then ink before the
// first path of each ink, polyline for each polyline (two or more points, x
// y pairs in coordinate units; equal points are a dot) and stroke at the end
// of each path of polylines, end_page; end last.
class PenFormat {
public:
    virtual ~PenFormat() = default;
    virtual void begin_page() = 0;
    virtual void ink(std::uint32_t rgb, double width_units) = 0;
    virtual void polyline(const std::int32_t* xy, int points) = 0;
    virtual void stroke() = 0;
    virtual void end_page() = 0;
    virtual void end() = 0;
    virtual bool ok() const = 0;  // false once the sink failed
};
// Makes a format's writer: pdf_pen_format and ps_pen_format (zlib, threads)
// are plotpaper's, svg_pen_format plain C++ (plotpen, which the web page has).
using PenFormatMaker = std::unique_ptr<PenFormat> (*)(Sink sink, const PenLayout& layout);
std::unique_ptr<PenFormat> pdf_pen_format(Sink sink, const PenLayout& layout);
std::unique_ptr<PenFormat> ps_pen_format(Sink sink, const PenLayout& layout);
std::unique_ptr<PenFormat> svg_pen_format(Sink sink, const PenLayout& layout);

class PenStream {
public:
    PenStream(PenFormatMaker make_format, Sheet sheet, const Inks& inks, const PenWidths& widths, Sink sink,
              const std::string& title);
    // A line as the pen draws it: cut to the sheet, and joined to the
    // polyline before it when it goes on from its end in the same ink.
    void line(const PenLine& l);
    void end_page();
    // Ends the document; false when the sink failed (its reason is its own).
    bool close();

private:
    void piece(const PenLine& l, bool dot);
    void flush_polyline();
    void stroke();
    std::unique_ptr<PenFormat> format_;
    Inks inks_;
    PenWidths widths_;
    pen_clip::Box box_;  // the sheet in plot units with room for the widest pen
    bool in_page_ = false, pages_ = false;
    int page_ink_ = -1;  // the ink the format has now on this page
    // The path being drawn: lines of one ink, in polylines; the one being
    // gathered as x y pairs of at most max_points.
    int path_ink_ = -1;
    bool in_path_ = false;
    long path_segments_ = 0;
    std::vector<std::int32_t> polyline_;
    static constexpr std::size_t max_points = 4096;
    // A path of one ink takes this many lines at most, so that readers
    // need not hold more.
    static constexpr long max_segments = 16384;
};

}  // namespace paper
