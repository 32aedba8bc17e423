// Stand-in for the graphics library's text operations: text style and
// justification state. Glyph drawing arrives with the fonts.
#include "platform/graphics.h"

namespace gfx {

namespace {
TextSettings settings{0, 0, 1, 0, 2};
}

void settextstyle(int font, int direction, int size) {
    settings.font = font;
    settings.direction = direction;
    settings.size = size;
}

void settextjustify(int horiz, int vert) {
    settings.horiz = horiz;
    settings.vert = vert;
}

TextSettings gettextsettings() { return settings; }

void outtextxy(int, int, const char*) {}

}  // namespace gfx
