// The page layout through cairo: one surface per document, a page per call.
// Relies on cairo (paper/cairo_api.h) loaded at run time; limits: pages of one
// size per document, lines clipped to the sheet before cairo sees them (its
// fixed-point coordinates would overflow far off the sheet).
#include "paper/document.h"

#include <cmath>
#include <vector>

#include "paper/cairo_api.h"
#include "paper/pen_clip.h"
#include "paper/source_date.h"
#include "paper/title_text.h"

namespace paper {

namespace {

constexpr double screen_margin_pt = 36;  // half an inch round the screen view

cairo_status_t to_sink(void* closure, const unsigned char* data, unsigned int length) {
    const Sink* sink = static_cast<const Sink*>(closure);
    return sink->write(sink->ctx, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void set_rgb(const cairo::Api& c, cairo_t* cr, std::uint32_t rgb) {
    c.set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                     (rgb & 0xFF) / 255.0);
}

}  // namespace

bool available(std::string* why) { return cairo::load(why) != nullptr; }

struct Document::Impl {
    const cairo::Api* c;
    Sink sink;  // the surface's closure points here
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    Inks inks;
    SheetSize size;
    bool pages = false;
    // A PostScript header held until its end, to be written with the
    // creation date given (cairo writes the time of the run).
    std::string header, creation_date;
    bool header_written = true;

    ~Impl() {
        if (cr) c->destroy(cr);
        if (surface) c->surface_destroy(surface);
    }

    double width_pt() const { return size.width_mm * pt_per_mm; }
    double height_pt() const { return size.height_mm * pt_per_mm; }
};

namespace {

constexpr std::size_t longest_header = 1 << 20;

cairo_status_t write_header(Document::Impl& d) {
    d.header_written = true;
    const std::string header = with_creation_date(std::move(d.header), d.creation_date);
    d.header.clear();
    return to_sink(&d.sink, reinterpret_cast<const unsigned char*>(header.data()),
                   static_cast<unsigned int>(header.size()));
}

cairo_status_t to_dated_ps(void* closure, const unsigned char* data, unsigned int length) {
    auto& d = *static_cast<Document::Impl*>(closure);
    if (d.header_written) return to_sink(&d.sink, data, length);
    d.header.append(reinterpret_cast<const char*>(data), length);
    if (d.header.find("\n%%EndComments") == std::string::npos && d.header.size() < longest_header)
        return CAIRO_STATUS_SUCCESS;
    return write_header(d);
}

}  // namespace

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::open(Format format, Sheet sheet, const Inks& inks, Sink sink,
                                         const char* title, std::string* why) {
    const cairo::Api* c = cairo::load(why);
    if (!c) return nullptr;
    auto d = std::make_unique<Impl>();
    d->c = c;
    d->sink = sink;
    d->inks = inks;
    d->size = sheet_size(sheet);
    const double w = d->width_pt(), h = d->height_pt();
    const SourceDate date = source_date();
    const bool dated = date.state == SourceDate::State::set;
    if (format == Format::pdf) {
        d->surface = c->pdf_surface_create_for_stream(to_sink, &d->sink, w, h);
        if (dated)
            c->pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                        iso_date(date.seconds).c_str());
    } else if (format == Format::ps && dated) {
        d->creation_date = dsc_date(date.seconds);
        d->header_written = false;
        d->surface = c->ps_surface_create_for_stream(to_dated_ps, d.get(), w, h);
    } else if (format == Format::ps) {
        d->surface = c->ps_surface_create_for_stream(to_sink, &d->sink, w, h);
    } else {
        d->surface = c->svg_surface_create_for_stream(to_sink, &d->sink, w, h);
    }
    if (c->surface_status(d->surface) == CAIRO_STATUS_SUCCESS) {
        if (format == Format::ps) {
            c->ps_surface_restrict_to_level(d->surface, CAIRO_PS_LEVEL_3);
            // A name cannot end the comment: what follows a line break would run.
            if (title)
                c->ps_surface_dsc_comment(d->surface, ("%%Title: " + dsc_text(title)).c_str());
        } else if (format == Format::pdf && title) {
            c->pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_TITLE, utf8_text(title).c_str());
        } else if (format == Format::svg) {
            // Sizes in points, so that readers give the sheet its real size.
            c->svg_surface_set_document_unit(d->surface, CAIRO_SVG_UNIT_PT);
        }
        d->cr = c->create(d->surface);
    }
    if (!d->cr || c->status(d->cr) != CAIRO_STATUS_SUCCESS) {
        const cairo_status_t st = d->cr ? c->status(d->cr) : c->surface_status(d->surface);
        *why = std::string("cairo: ") + c->status_to_string(st);
        return nullptr;
    }
    return std::unique_ptr<Document>(new Document(std::move(d)));
}

void Document::screen_page(const ScreenImage& im) {
    Impl& d = *impl_;
    const cairo::Api& c = *d.c;
    if (im.width <= 0 || im.height <= 0) return;
    cairo_surface_t* img = c.image_surface_create(CAIRO_FORMAT_RGB24, im.width, im.height);
    if (c.surface_status(img) == CAIRO_STATUS_SUCCESS) {
        c.surface_flush(img);
        unsigned char* data = c.image_surface_get_data(img);
        const int stride = c.image_surface_get_stride(img);
        for (int y = 0; y < im.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            const std::uint8_t* src = im.px + y * im.stride;
            for (int x = 0; x < im.width; ++x) row[x] = d.inks.rgb[src[x] & 7];
        }
        c.surface_mark_dirty(img);
        // One scale both ways keeps the pixels square.
        const double s = std::fmin((d.width_pt() - 2 * screen_margin_pt) / im.width,
                                   (d.height_pt() - 2 * screen_margin_pt) / im.height);
        c.save(d.cr);
        c.translate(d.cr, (d.width_pt() - im.width * s) / 2, (d.height_pt() - im.height * s) / 2);
        c.scale(d.cr, s, s);
        c.set_source_surface(d.cr, img, 0, 0);
        c.pattern_set_filter(c.get_source(d.cr), CAIRO_FILTER_NEAREST);
        c.paint(d.cr);
        c.restore(d.cr);
    }
    c.surface_destroy(img);
    c.show_page(d.cr);
    d.pages = true;
}

void Document::pen_page(const PenPage& page, const PenWidths& widths) {
    Impl& d = *impl_;
    const cairo::Api& c = *d.c;
    const double k = pt_per_mm;
    const double ox = (d.size.width_mm - frame_width_mm) / 2;    // frame's left edge, mm
    const double oy = (d.size.height_mm - frame_height_mm) / 2;  // frame's bottom edge, mm
    const double hpt = d.height_pt();
    // The sheet in plot units, with room for the widest pen's half width.
    const pen_clip::Box box = pen_clip::sheet_box(d.size, widths.widest() / mm_per_unit);
    auto px = [&](double x) { return (ox + x * mm_per_unit) * k; };
    auto py = [&](double y) { return hpt - (oy + y * mm_per_unit) * k; };

    c.set_line_cap(d.cr, CAIRO_LINE_CAP_ROUND);
    c.set_line_join(d.cr, CAIRO_LINE_JOIN_ROUND);
    // The lines of one ink go into one path until the ink changes, a line
    // that follows on from the one before it continuing its subpath: one
    // stroke for many lines keeps the output small and the readers fast,
    // and opaque ink looks the same however the lines overlap.
    constexpr int max_segments = 16384;  // a bound on the memory of one path
    int segments = 0;
    bool open = false;
    double end_x = 0, end_y = 0;
    int ink = -1;
    auto flush = [&] {
        if (segments > 0) c.stroke(d.cr);
        segments = 0;
        open = false;
    };
    auto draw = [&](const PenLine& l, bool dot) {
        const int want = l.colour & 7;
        if (want != ink || dot || segments >= max_segments) flush();
        if (want != ink) {
            set_rgb(c, d.cr, d.inks.rgb[want]);
            c.set_line_width(d.cr, widths.mm[want] * k);
            ink = want;
        }
        if (dot) {
            c.new_path(d.cr);
            c.arc(d.cr, px(l.x1), py(l.y1), widths.mm[want] * k / 2, 0, 2 * M_PI);
            c.fill(d.cr);
            return;
        }
        if (!open || l.x1 != end_x || l.y1 != end_y) c.move_to(d.cr, px(l.x1), py(l.y1));
        c.line_to(d.cr, px(l.x2), py(l.y2));
        ++segments;
        open = true;
        end_x = l.x2;
        end_y = l.y2;
    };
    for (const PenLine& l : page.lines) {
        if (!std::isfinite(l.x1) || !std::isfinite(l.y1) || !std::isfinite(l.x2) ||
            !std::isfinite(l.y2))
            continue;
        const bool dot = l.x1 == l.x2 && l.y1 == l.y2;
        pen_clip::clip(l, box, 0, [&](const PenLine& piece) { draw(piece, dot); });
    }
    flush();
    c.show_page(d.cr);
    d.pages = true;
}

bool Document::close(std::string* why) {
    Impl& d = *impl_;
    const cairo::Api& c = *d.c;
    if (!d.pages) c.show_page(d.cr);  // a document has at least one (empty) page
    c.destroy(d.cr);
    d.cr = nullptr;
    c.surface_finish(d.surface);
    cairo_status_t st = c.surface_status(d.surface);
    if (!d.header_written && st == CAIRO_STATUS_SUCCESS) st = write_header(d);
    c.surface_destroy(d.surface);
    d.surface = nullptr;
    if (st != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cairo: ") + c.status_to_string(st);
        return false;
    }
    return true;
}

}  // namespace paper
