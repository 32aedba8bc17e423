// One screen copy as a complete PostScript job: an A4 landscape page with the
// screen scaled to fit inside the margins, black printed as white paper and
// white as black ink.
#pragma once
#include <string>

#include "screen_png.h"

namespace gcopym {

// Page geometry in PostScript points (1/72 inch).
constexpr double page_width = 842, page_height = 595, page_margin = 36;

// The job, from "%!PS-Adobe-3.0" to "%%EOF", ending with a line feed. False
// with a reason only when compression fails.
bool page_job(const Screen& screen, const char* creator, std::string* job, std::string* why);

}  // namespace gcopym
