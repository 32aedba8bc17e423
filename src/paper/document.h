// The page layout shared by the copier and the convert mode: PDF, PostScript
// or SVG documents of screen-view pages (the 640 x 400 pixels, sharp, on a
// landscape sheet) and pen-view pages (vectors, 0.1 mm a plot unit). Relies on
// cairo, loaded when the first document is opened; limits: landscape A4 or Letter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "paper/inks.h"
#include "paper/pen_page.h"

namespace paper {

enum class Format { pdf, ps, svg };
enum class Sheet { a4, letter };

// Landscape sheet size in millimetres: A4 842 x 595 points, Letter 792 x 612.
struct SheetSize {
    double width_mm, height_mm;
};
SheetSize sheet_size(Sheet sheet);

// Where the document's bytes go, as they are made. write returns false on
// failure, keeping its own reason.
struct Sink {
    bool (*write)(void* ctx, const unsigned char* data, std::size_t n);
    void* ctx;
};

// Screen colours 0..7, one byte a pixel, row y at px + y * stride.
struct ScreenImage {
    const std::uint8_t* px;
    int width, height;
    std::ptrdiff_t stride;
};

// The pen view's frame: plot (0, 0) to (2500, 1800) is 250 x 180 mm, centred.
constexpr double mm_per_unit = 0.1;
constexpr double pt_per_mm = 72.0 / 25.4;  // PostScript points
constexpr double pen_width_mm = 0.35;
// Each screen colour's pen width in mm (pen n draws in colour 8 - n, pen 8 in 0).
struct PenWidths {
    double mm[8];
    double widest() const;
};
// All pens pen_width_mm wide when by_pen is empty, else by_pen[n - 1] for pen n.
PenWidths pen_widths_of(const double* by_pen, int count);
constexpr double frame_width_mm = 250, frame_height_mm = 180;

// Loads cairo, once; false with the reason when it cannot be loaded.
bool available(std::string* why);

class Document {
public:
    // Null with a reason in *why when cairo cannot be loaded or refuses.
    static std::unique_ptr<Document> open(Format format, Sheet sheet, const Inks& inks, Sink sink,
                                          const char* title, std::string* why);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The screen scaled to fit inside 0.5 inch margins, centred, each pixel
    // a sharp square in its ink.
    void screen_page(const ScreenImage& image);
    // The lines, round-capped in their inks and widths, clipped at the
    // sheet's edge. The streaming writer (paper/pen_stream.h) draws the
    // same; this whole-page form is the reference the tests compare it with.
    void pen_page(const PenPage& page, const PenWidths& widths);
    // Writes the rest of the document. False with cairo's reason (the sink's
    // own reason, when it failed, is the caller's to give).
    bool close(std::string* why);

    struct Impl;

private:
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace paper
