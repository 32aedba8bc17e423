// Stand-in for the plotter screen's graphics library: an in-memory 640 x 400
// screen of eight colours with lines, page control and text operations.
// Relies on the standard library only. One screen, one page, no palette
// changes; it knows nothing of what shows the screen (see Observer).
#pragma once
#include <cstdint>

namespace gfx {

constexpr int width = 640;
constexpr int height = 400;

// Pixels hold the shown colour, 0..7: black, blue, green, cyan, red, magenta,
// yellow, white (the low three bits of the 16-colour numbering).
struct Screen {
    std::uint8_t px[height][width];
};

// RGB of the eight shown colours, as 0xRRGGBB.
extern const std::uint32_t rgb[8];

Screen& screen();

// What the renderer tells whoever shows its screen, knowing nothing of them:
// the screen has come up (initgraph), and a turn every 1024th drawing call so
// that a viewer keeps up while a file draws. Either may be null.
struct Observer {
    void (*started)();
    void (*turn)();
};
void set_observer(const Observer* observer);

// Start-up. Negative results of the registrations and a non-zero
// graphresult() mean failure; this stand-in fails only when told to by
// fail_start (used by tests of the start-up messages).
int registerfarbgidriver();
int registerfarbgifont();
void initgraph(int driver, int mode, const char* path);
int graphresult();
enum class StartFault { none, driver, font, start };
void fail_start(StartFault f);

// Everything the renderer keeps between calls, as at program start. A
// caller that draws several screens in turn (the C interface's runs) keeps
// one of these for each and swaps it in while that screen draws.
struct TextSettings { int font, direction, size, horiz, vert; };
struct State {
    Screen screen{};
    int colour_number = 15;  // 16-colour number of lines and text
    StartFault fault = StartFault::none;
    int start_result = 0;
    const Observer* observer = nullptr;
    TextSettings text{0, 0, 1, 0, 2};
    std::uint32_t draws = 0;  // draw_count
};
void swap_state(State& other);

void setactivepage(int page);
void setvisualpage(int page);
void cleardevice();              // whole screen black
void setcolor(int colour);       // 16-colour number; shown as its low 3 bits
int getcolor();
void line(int x1, int y1, int x2, int y2);   // clipped one-pixel Bresenham
void putpixel_clipped(int x, int y);         // in the current colour

// Text. Fonts: 0 bitmap 8 x 16, 2 small stroked. Direction 0 left to right,
// 1 reading upward. Justification: horizontal 0 left, 1 centre, 2 right;
// vertical 0 bottom, 1 centre, 2 top.
void settextstyle(int font, int direction, int size);
void settextjustify(int horiz, int vert);
void outtextxy(int x, int y, const char* text);

TextSettings gettextsettings();

// The box text takes on the screen, in pixels of the text's own frame (u
// along the text, v down across it): its size, and its top-left pixel
// relative to the point's pixel as the justification places it (see
// text_draw.cpp). Width 0: the text takes no room and draws nothing.
struct TextBox { std::int64_t width, height, left, top; };
TextBox text_box(const TextSettings& style, const char* text);
// The stroked face's font units per pixel, along and across the text.
constexpr int stroke_units_per_pixel = 3;

// Counts drawing calls (lines, clears and text drawings); a viewer compares
// it with the count it last showed to tell whether the screen has changed.
// Every 1024th call gives the observer its turn.
extern std::uint32_t draw_count;
void observer_turn();
inline void count_draw() {
    if ((++draw_count & 1023u) == 0) observer_turn();
}

}  // namespace gfx
