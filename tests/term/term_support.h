// What the terminal picture's tests share: terminal bytes read back into cells with their SGR colours, sixel decoded
// by libsixel's sixel2png, base64 by coreutils, and the rule checks. Relies on those tools; limits: SGR and UTF-8 only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "gfx/graphics.h"

namespace termtest {

// Scratch files go into a sandbox's folder.
using TempDir = e2e::Sandbox;

// Draws a command file on the screen from a fresh start.
void draw_plot(const std::string& text);

// The screen at a whole factor, each pixel a factor x factor square of its RGB.
e2e::Image screen_at(const gfx::Screen& screen, int factor);
// RGB of a screen image (a colour number a pixel).
e2e::Image rgb_of(const std::uint8_t* px, int width, int height);

// One terminal cell: its character (a code point; ' ' when never written)
// and colours as RGB, or -1 for the terminal's default.
struct Cell {
    char32_t ch = U' ';
    long fg = -1, bg = -1;
};
struct Cells {
    std::vector<std::vector<Cell>> rows;
    std::size_t cols() const;
    const Cell& at(std::size_t col, std::size_t row) const;
};
// Reads CR / LF separated text with SGR codes (8 ANSI colours as gfx::rgb
// gives them, 24-bit, bold brights) into cells. Throws on another escape.
Cells cells_of(const std::string& bytes);

// Each sixel image (ESC P ... ESC \) of a stream, in order.
std::vector<std::string> sixel_images(const std::string& stream);
// A sixel image decoded by sixel2png.
e2e::Image decode_sixel(const TempDir& dir, const std::string& six);
// A base64 text decoded by base64 -d, then read as a PNG.
e2e::Image decode_base64_png(const TempDir& dir, const std::string& text);

std::string read_file(const std::string& path);
// Runs a shell command; its exit status.
int sh(const std::string& command);
// Runs a shell command; its standard output.
std::string output_of(const std::string& command);

// A tmux server of its own (socket plotview-TAG-PID, configuration file
// config, "/dev/null" for tmux's defaults) with one session "t" of cols x rows
// cells running command in dir; the server is killed with the object.
class TmuxSession {
public:
    TmuxSession(const std::string& tag, const std::string& config, int cols, int rows,
                const std::string& dir, const std::string& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    bool started() const { return started_; }
    // The pane's cells with their SGR colours (capture-pane -p -e).
    std::string capture() const;
    // The pane once it shows text, polled for up to 30 s; the last capture
    // otherwise.
    std::string wait_for(const std::string& text) const;
    // Types keys (tmux key names) into the pane; false when tmux refused.
    bool send_keys(const std::string& keys) const;

private:
    std::string tmux_;  // the tmux command with its socket and configuration
    bool started_ = false;
};


// The screen pixels of block (i, j) when the screen is shown as w x h
// blocks: pixel x lies in block floor(x * w / 640).
struct BlockColours {
    int count[8] = {};  // pixels of each colour in the block
    bool lit() const;
    bool holds(long rgb) const;      // a pixel of this RGB (black included)
    long only_lit_colour() const;    // the RGB of its one lit colour, or -1
};
std::vector<BlockColours> blocks_of(const gfx::Screen& screen, int w, int h);

// Blocks that break the reduction's rule in image (w x h, at least the
// given rows): lit blocks shown black, black blocks shown lit, and blocks
// shown in a colour they do not hold. Each is described in *faults.
int block_faults(const gfx::Screen& screen, const e2e::Image& image, int w, int h,
                 std::vector<std::string>* faults);

// The same for a symbol picture read back into cells, braille (2 x 4 dots a
// cell) or half blocks (1 x 2), shown as dots_w x dots_h dots: each dot lit
// exactly where its block is, and a cell's colour (a half's, for half
// blocks) one its lit blocks hold, the very colour where they hold only one.
int symbol_faults(const gfx::Screen& screen, const Cells& cells, bool braille, int dots_w,
                  int dots_h, std::vector<std::string>* faults);

// Mismatching pixels (different sizes count every pixel of the larger).
long mismatches(const e2e::Image& a, const e2e::Image& b);

}  // namespace termtest
