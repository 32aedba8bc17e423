// chafa, loaded at run time: only when a
// sixel picture is made, so that a run into a pipe never maps it. Relies on
// dlopen and chafa's headers for the functions' types; limits: never unloaded.
#pragma once

#include <chafa.h>

#include <string>

namespace term::chafa {

// The chafa functions the sixel encoder uses, without their chafa_ prefix,
// and glib's g_string_free (chafa hands its output over as a GString).
#define PLOTVIEW_CHAFA_FUNCTIONS(X)                                                      \
    X(canvas_config_new) X(canvas_config_unref) X(canvas_config_set_geometry)            \
    X(canvas_config_set_cell_geometry) X(canvas_config_set_canvas_mode)                  \
    X(canvas_config_set_pixel_mode) X(canvas_config_set_dither_mode)                     \
    X(canvas_new) X(canvas_unref) X(canvas_draw_all_pixels) X(canvas_print)             \
    X(term_info_new) X(term_info_unref) X(term_info_set_seq) X(set_n_threads)

struct Api {
#define PLOTVIEW_CHAFA_MEMBER(name) decltype(&chafa_##name) name = nullptr;
    PLOTVIEW_CHAFA_FUNCTIONS(PLOTVIEW_CHAFA_MEMBER)
#undef PLOTVIEW_CHAFA_MEMBER
    decltype(&g_string_free) string_free = nullptr;
};

// The loaded functions, or null with the reason in *why when the library or
// one of its functions is missing. Later calls give the first answer.
const Api* load(std::string* why);

// Tests: load from this library name instead (a missing one makes every
// later load fail as on a machine without chafa); forgets the first answer.
void use_library_for_test(const char* name);

}  // namespace term::chafa
