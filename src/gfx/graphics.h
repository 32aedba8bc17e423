// Stand-in for the plotter screen's graphics library: an in-memory 640 x 400
// screen of eight colours with lines, page control and text operations.
// Relies on the standard library only. One screen, one page, no palette changes.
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

// Something that shows the screen (a desktop window), driven from here and
// knowing the screen only through this header. Without one nothing is shown.
struct Presenter {
    void (*start)();                    // the screen is up: begin showing it
    bool (*tick)();                     // a turn now and then while drawing; false
                                        // once the viewer has been closed
    void (*caption)(const char* name);  // names what is shown (the command file)
    // The picture waits for keys: the viewer is settled, shown or given up
    // (within the presenter's own time limit). May be null.
    void (*settle)() = nullptr;
    // Why the screen is not shown (no window and no terminal picture): a short
    // reason, "" when there is none to tell; null while it is shown. May be null.
    const char* (*not_shown)() = nullptr;
    // True once the viewer has gone on its own (its display lost): it has
    // said so, and the run goes on as without one. May be null.
    bool (*gone)() = nullptr;
};
void set_presenter(const Presenter* presenter);

// Lets the presenter settle (before the end-of-run prompt says whether there
// is a window).
void presenter_settle();

// Why the screen is not shown, as the presenter tells: null while it is
// shown; "" without a presenter or a reason.
const char* why_not_shown();

// Names what is shown, for the presenter.
void set_caption(const char* name);

// True once the presenter reported that its viewer was closed: the run
// driver then ends the run.
bool viewer_closed();

// True once the presenter's viewer has gone without being closed (its
// display lost); the run goes on without it.
bool viewer_gone();

// Start-up. Negative results of the registrations and a non-zero
// graphresult() mean failure; this stand-in fails only when told to by
// fail_start (used by tests of the start-up messages).
int registerfarbgidriver();
int registerfarbgifont();
void initgraph(int driver, int mode, const char* path);
int graphresult();
enum class StartFault { none, driver, font, start };
void fail_start(StartFault f);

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

struct TextSettings { int font, direction, size, horiz, vert; };
TextSettings gettextsettings();

// Counts drawing calls (lines, clears and text drawings); a presenter
// compares it with the count it last showed to tell whether the screen has
// changed. Every 1024th call gives the presenter its turn.
extern std::uint32_t draw_count;
void presenter_turn();
inline void count_draw() {
    if ((++draw_count & 1023u) == 0) presenter_turn();
}

}  // namespace gfx
