// Times the terminal picture of screen-view PNGs in each protocol and size, in interleaved rounds (each case once a
// round, shuffled), giving the median and the bytes written. Relies on libpng; usage: term_bench ROUNDS NAME=SCREEN.png...
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "term/picture.h"

namespace {

struct Case {
    const char* name;
    term::PictureRequest request;
};

// Cell sizes are in pixels, and the symbols cases pass 0 for both. Braille is on unless a case
// turns it off, so the half-block case has to spell out truecolor to reach it.
term::PictureRequest req(term::Protocol p, int cols, int rows, int cw, int ch, bool truecolor = false,
                         bool braille = true) {
    return {.protocol = p, .max_cols = cols, .max_rows = rows, .cell_w = cw, .cell_h = ch,
            .truecolor = truecolor, .braille = braille};
}

// Fills s with palette indices from a PNG that libpng converts to 8-bit RGB. It returns false when
// the file cannot be read or is not exactly gfx::width by gfx::height, since the pixel loop
// indexes the buffer by the screen's size.
bool read_screen(const char* path, gfx::Screen* s) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path)) return false;
    im.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, buf.data(), 0, nullptr)) return false;
    if (im.width != gfx::width || im.height != gfx::height) return false;
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x) {
            const unsigned char* p = &buf[3 * static_cast<std::size_t>(y * gfx::width + x)];
            const std::uint32_t rgb = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            // A colour that matches no palette entry stays 0, black. Pure red, bytes 255, 0, 0,
            // packs to 0xFF0000 and becomes index 4.
            s->px[y][x] = 0;
            for (std::uint8_t c = 0; c < 8; ++c)
                if (gfx::rgb[c] == rgb) s->px[y][x] = c;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: term_bench ROUNDS NAME=SCREEN.png...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    using term::Protocol;
    const std::vector<Case> cases = {
        {"sixel 1x (100x30 cells of 10x20)", req(Protocol::sixel, 100, 30, 10, 20)},
        {"sixel 2x (140x45 cells of 10x20)", req(Protocol::sixel, 140, 45, 10, 20)},
        {"sixel reduced (80x24 cells of 6x12)", req(Protocol::sixel, 80, 24, 6, 12)},
        {"kitty 1x", req(Protocol::kitty, 100, 30, 10, 20)},
        {"kitty 2x", req(Protocol::kitty, 140, 45, 10, 20)},
        {"iterm 1x", req(Protocol::iterm, 100, 30, 10, 20)},
        {"symbols braille 80x24", req(Protocol::symbols, 80, 24, 0, 0)},
        {"symbols braille 24-bit 200x60", req(Protocol::symbols, 200, 60, 0, 0, true)},
        {"symbols half blocks 80x24", req(Protocol::symbols, 80, 24, 0, 0, false, false)},
    };
    struct Screen {
        std::string name;
        gfx::Screen px;
    };
    std::vector<Screen> screens;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        Screen s;
        s.name = arg.substr(0, eq);
        // The test for a missing '=' comes first, because npos + 1 would wrap to 0 and take the
        // whole argument as the path.
        if (eq == std::string::npos || !read_screen(arg.c_str() + eq + 1, &s.px)) {
            std::fprintf(stderr, "term_bench: cannot read %s\n", arg.c_str());
            return 1;
        }
        screens.push_back(std::move(s));
    }
    struct Run {
        std::size_t screen, kase;
        std::vector<double> ms;
        std::size_t bytes = 0;
    };
    std::vector<Run> runs;
    // Screens form the outer loop, so the table stays grouped by screen; two screens and nine
    // cases give 18 runs.
    for (std::size_t s = 0; s < screens.size(); ++s)
        for (std::size_t c = 0; c < cases.size(); ++c) runs.push_back({s, c, {}, 0});
    std::mt19937 shuffle(12345);
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Rounds -2 and -1 encode without recording a time: ROUNDS 5 makes seven passes and leaves
    // five times in each run.
    for (int r = -2; r < rounds; ++r) {  // two warm-up rounds
        // Only the indices are shuffled, so runs keeps its table order while slow drift of the
        // machine is spread over the cases.
        std::shuffle(order.begin(), order.end(), shuffle);
        for (std::size_t i : order) {
            Run& run = runs[i];
            term::Picture pic;
            std::string why;
            const auto t0 = std::chrono::steady_clock::now();
            // Only the encoding lies between the two clock readings; the picture is not sent to a
            // terminal.
            if (!term::encode(screens[run.screen].px, cases[run.kase].request, &pic, &why)) {
                std::fprintf(stderr, "term_bench: %s\n", why.c_str());
                return 1;
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r >= 0) run.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            run.bytes = pic.bytes.size();
        }
    }
    std::printf("| screen | picture | median ms | min ms | bytes |\n|---|---|---:|---:|---:|\n");
    for (Run& run : runs) {
        // Sorting puts the minimum first and the median at size / 2; with an even count that is
        // the upper middle value, the third of four.
        std::sort(run.ms.begin(), run.ms.end());
        std::printf("| %s | %s | %.2f | %.2f | %zu |\n", screens[run.screen].name.c_str(),
                    cases[run.kase].name, run.ms[run.ms.size() / 2], run.ms.front(), run.bytes);
    }
    return 0;
}
