// Prints the terminal picture of a command file's screen on standard output,
// for tests that read it back through a terminal (tmux).
// Usage: term_print FILE symbols|sixel|kitty|iterm COLS ROWS [CELL_W CELL_H] [truecolor] [halfblocks] [tmux]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fresh_run.h"
#include "term/picture.h"
#include "term_support.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: term_print FILE PROTOCOL COLS ROWS [CELL_W CELL_H] [flags]\n");
        return 2;
    }
    fresh::run(termtest::read_file(argv[1]));
    term::PictureRequest r;
    const char* p = argv[2];
    r.protocol = !std::strcmp(p, "sixel")   ? term::Protocol::sixel
                 : !std::strcmp(p, "kitty") ? term::Protocol::kitty
                 : !std::strcmp(p, "iterm") ? term::Protocol::iterm
                                            : term::Protocol::symbols;
    r.max_cols = std::atoi(argv[3]);
    r.max_rows = std::atoi(argv[4]);
    int at = 5;
    if (argc > 6 && std::atoi(argv[5]) > 0) {
        r.cell_w = std::atoi(argv[5]);
        r.cell_h = std::atoi(argv[6]);
        at = 7;
    }
    for (; at < argc; ++at) {
        if (!std::strcmp(argv[at], "truecolor")) r.truecolor = true;
        if (!std::strcmp(argv[at], "halfblocks")) r.braille = false;
        if (!std::strcmp(argv[at], "tmux")) r.tmux = true;
    }
    term::Picture pic;
    std::string why;
    if (!term::encode(gfx::screen(), r, &pic, &why)) {
        std::fprintf(stderr, "term_print: %s\n", why.c_str());
        return 1;
    }
    std::fwrite(pic.bytes.data(), 1, pic.bytes.size(), stdout);
    std::printf("\r\n");
    std::fflush(stdout);
    std::fprintf(stderr, "%d %d %d %d\n", pic.cols, pic.rows, pic.width, pic.height);
    return 0;
}
