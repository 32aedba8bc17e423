// The pen view's stream, in constant memory (cairo records a whole page):
// cuts lines to the sheet, joins those that go on from one another into
// polylines of one ink for the format; the sheet sizes and pen widths of the
// layout. Standard C++ only. Limits: 4096 points a polyline.
#include "paper/pen_stream.h"
#include "paper/general_text.h"

#include <charconv>
#include <cmath>

namespace paper {

void Bytes::num(long long n) {
    char b[24];
    text_.append(b, std::to_chars(b, b + sizeof b, n).ptr);
}

void Bytes::real(double v) {
    const long long micro = std::llround(v * 1e6);
    if (micro < 0) text_ += '-';
    const unsigned long long m = micro < 0 ? 0ULL - static_cast<unsigned long long>(micro) : micro;
    num(static_cast<long long>(m / 1000000));
    unsigned long long frac = m % 1000000;
    if (frac == 0) return;
    char d[8] = {'.'};
    int n = 6;
    while (frac % 10 == 0) frac /= 10, --n;
    for (int i = n; i >= 1; --i, frac /= 10) d[i] = static_cast<char>('0' + frac % 10);
    text_.append(d, n + 1);
}

void Bytes::precise(double v) { append_general(text_, v, 12); }

void Bytes::colour(std::uint32_t rgb) {
    for (int shift = 16; shift >= 0; shift -= 8) {
        real(((rgb >> shift) & 0xFF) / 255.0);
        text_ += ' ';
    }
}

void Bytes::path(const std::int32_t* xy, int points) {
    for (int i = 0; i < points; ++i) {
        num(xy[2 * i]);
        text_ += ' ';
        num(xy[2 * i + 1]);
        text_ += i == 0 ? " m " : " l ";
    }
}

bool Bytes::flush() {
    if (!sink_.write) return ok_;  // a buffer only: its owner empties it
    if (ok_ && !text_.empty())
        ok_ = sink_.write(sink_.ctx, reinterpret_cast<const unsigned char*>(text_.data()),
                          text_.size());
    written_ += static_cast<long long>(text_.size());
    text_.clear();
    return ok_;
}

SheetSize sheet_size(Sheet sheet) {
    // In whole points, as PostScript devices and spoolers name the sizes.
    return sheet == Sheet::letter ? SheetSize{792 / pt_per_mm, 612 / pt_per_mm}
                                  : SheetSize{842 / pt_per_mm, 595 / pt_per_mm};
}

double PenWidths::widest() const {
    double w = mm[0];
    for (double v : mm) w = std::fmax(w, v);
    return w;
}

PenWidths pen_widths_of(const double* by_pen, int count) {
    PenWidths w;
    for (int colour = 0; colour < 8; ++colour)
        w.mm[colour] = count == 8 ? by_pen[7 - colour] : count == 1 ? by_pen[0] : pen_width_mm;
    return w;
}

PenStream::PenStream(PenFormatMaker make_format, Sheet sheet, const Inks& inks, const PenWidths& widths,
                     Sink sink, const std::string& title)
    : inks_(inks), widths_(widths) {
    const SheetSize size = sheet_size(sheet);
    const PenLayout layout{size.width_mm * pt_per_mm, size.height_mm * pt_per_mm,
                           mm_per_unit / units_per_plot_unit * pt_per_mm,
                           (size.width_mm - frame_width_mm) / 2 * pt_per_mm,
                           (size.height_mm - frame_height_mm) / 2 * pt_per_mm, title};
    format_ = make_format(sink, layout);
    box_ = pen_clip::sheet_box(size, widths.widest() / mm_per_unit);
    polyline_.reserve(2 * max_points + 2);
}

void PenStream::line(const PenLine& l) {
    if (!std::isfinite(l.x1) || !std::isfinite(l.y1) || !std::isfinite(l.x2) ||
        !std::isfinite(l.y2))
        return;
    const bool dot = l.x1 == l.x2 && l.y1 == l.y2;
    pen_clip::clip(l, box_, 0, [&](const PenLine& p) { piece(p, dot); });
}

// Lines go into one path until the ink changes, a line that goes on from
// the one before it continuing its polyline: one stroke for many lines keeps
// the output small and the readers fast, and opaque ink looks the same
// however the lines overlap. A dot is a path of its own.
void PenStream::piece(const PenLine& l, bool dot) {
    // Inside the box the coordinates are a few hundred thousand units at most.
    const auto at = [](double v) { return static_cast<std::int32_t>(std::lrint(v * units_per_plot_unit)); };
    const std::int32_t x1 = at(l.x1), y1 = at(l.y1);
    const std::int32_t x2 = dot ? x1 : at(l.x2), y2 = dot ? y1 : at(l.y2);
    const int ink = l.colour & 7;
    if (ink != path_ink_ || dot || path_segments_ >= max_segments) stroke();
    path_ink_ = ink;
    const std::size_t n = polyline_.size();
    const bool goes_on = n > 0 && polyline_[n - 2] == x1 && polyline_[n - 1] == y1;
    if (!goes_on || n >= 2 * max_points) {
        flush_polyline();  // a full polyline goes on in the next one
        polyline_.insert(polyline_.end(), {x1, y1});
    }
    polyline_.insert(polyline_.end(), {x2, y2});
    ++path_segments_;
    if (dot) stroke();
}

void PenStream::flush_polyline() {
    if (polyline_.empty()) return;
    if (!in_page_) {
        format_->begin_page();
        in_page_ = true;
    }
    if (path_ink_ != page_ink_) {
        format_->ink(inks_.rgb[path_ink_], widths_.mm[path_ink_] / mm_per_unit * units_per_plot_unit);
        page_ink_ = path_ink_;
    }
    format_->polyline(polyline_.data(), static_cast<int>(polyline_.size() / 2));
    polyline_.clear();
    in_path_ = true;
}

void PenStream::stroke() {
    flush_polyline();
    if (in_path_) format_->stroke();
    in_path_ = false;
    path_segments_ = 0;
}

void PenStream::end_page() {
    stroke();
    if (!in_page_) format_->begin_page();
    format_->end_page();
    in_page_ = false;
    pages_ = true;
    page_ink_ = -1;
    path_ink_ = -1;
}

bool PenStream::close() {
    if (in_page_ || !polyline_.empty() || !pages_) end_page();  // at least one page
    format_->end();
    return format_->ok();
}

}  // namespace paper
