// cairo, loaded at run time: only when a
// page is made, so that an interactive run never maps it. Relies on dlopen and
// cairo's headers for the functions' types; limits: never unloaded.
#pragma once

#include <cairo.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <string>

namespace paper::cairo {

// The cairo functions the page layout uses, without their cairo_ prefix.
#define PLOTVIEW_CAIRO_FUNCTIONS(X)                                                          \
    X(pdf_surface_create_for_stream) X(ps_surface_create_for_stream)                         \
    X(svg_surface_create_for_stream) X(svg_surface_set_document_unit)                        \
    X(ps_surface_restrict_to_level) X(ps_surface_dsc_comment) X(pdf_surface_set_metadata)    \
    X(surface_status) X(surface_finish) X(surface_destroy) X(status_to_string)              \
    X(image_surface_create) X(image_surface_get_data) X(image_surface_get_stride)            \
    X(surface_flush) X(surface_mark_dirty)                                                   \
    X(create) X(destroy) X(status) X(save) X(restore) X(translate) X(scale)                  \
    X(set_source_surface) X(get_source) X(pattern_set_filter) X(paint) X(show_page)         \
    X(set_source_rgb) X(set_line_width) X(set_line_cap) X(set_line_join)                    \
    X(move_to) X(line_to) X(arc) X(stroke) X(fill) X(new_path)

struct Api {
#define PLOTVIEW_CAIRO_MEMBER(name) decltype(&cairo_##name) name = nullptr;
    PLOTVIEW_CAIRO_FUNCTIONS(PLOTVIEW_CAIRO_MEMBER)
#undef PLOTVIEW_CAIRO_MEMBER
};

// The loaded functions, or null with the reason in *why when the library or
// one of its functions is missing. Later calls give the first answer.
const Api* load(std::string* why);

}  // namespace paper::cairo
