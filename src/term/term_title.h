// The terminal's title while the picture is shown in it: the command file's
// name and page (OSC 2). The terminal's own title is pushed first (XTWINOPS
// 22) and popped at the end (23), also when a signal ends the run. Relies on
// the picture writer; limits: a terminal without a title stack keeps the
// last title shown.
#pragma once
#include <string>

namespace term {

// The file now shown, from its first page on; its page. Written at once once
// the title has begun, kept for it before.
void title_name(const std::string& name);
void title_page(int page);

// The picture is shown from now on: the terminal's title is pushed and names
// the file. utf8: the name's UTF-8 characters may be sent (else only ASCII).
void title_begin(bool utf8);

// The title as text: "plotview: NAME, page N", with control characters (and,
// unless utf8, every byte above 0x7F) shown as '?'.
std::string title_text(const std::string& name, int page, bool utf8);

}  // namespace term
