// The terminal picture: the largest whole factor that fits the cells, else the line-keeping reduction, encoded in the
// asked protocol and wrapped for tmux or GNU screen. Relies on the pixel and symbol encoders; limits: unknown cells taken as 6 x 12.
#include "term/picture.h"

#include <algorithm>

#include "present/reduce.h"
#include "present/shown_copy.h"
#include "term/chafa_api.h"
#include "term/pixels.h"
#include "term/symbols.h"

namespace term {

namespace {

// A small cell, so that a picture sized for it still fits a terminal whose
// cells are larger.
constexpr int assumed_cell_w = 6, assumed_cell_h = 12;

// Bounds on what a terminal may report, and on the whole factor: a picture
// of at most 5120 x 3200 pixels, whatever the cells say.
constexpr int most_cells = 4096, most_cell_pixels = 512, largest_factor = 8;
constexpr int least_cell_w = 4, least_cell_h = 6;

// The request with its sizes brought into those bounds (a cell size out of
// them counts as unknown).
PictureRequest bounded(PictureRequest r) {
    r.max_cols = std::clamp(r.max_cols, 1, most_cells);
    r.max_rows = std::clamp(r.max_rows, 1, most_cells);
    if (!sane_cell(r.cell_w, r.cell_h)) r.cell_w = r.cell_h = 0;
    return r;
}

// kitty's limit on the base64 payload of one escape sequence.
constexpr std::size_t kitty_chunk = 4096;

int round_up(int v, int to) { return (v + to - 1) / to * to; }
int ceil_div(int v, int by) { return (v + by - 1) / by; }

struct Plan {
    present::Pixels image;  // padded for sixel
    int scale = 0;
    int width = 0, height = 0;  // before the padding
};

// The image to send: the screen at the largest whole factor whose pixels fit
// into the cells, or reduced to fit them. Sixel images are padded below with
// background rows to whole bands.
Plan plan_image(const gfx::Screen& screen, const PictureRequest& r, bool known_cells) {
    const bool sixel = r.protocol == Protocol::sixel;
    const int cell_w = known_cells ? r.cell_w : assumed_cell_w;
    const int cell_h = known_cells ? r.cell_h : assumed_cell_h;
    // Within the cells, and within the largest image the terminal shows.
    const int avail_w = r.most_w > 0 ? std::min(r.max_cols * cell_w, r.most_w) : r.max_cols * cell_w;
    const int avail_h = r.most_h > 0 ? std::min(r.max_rows * cell_h, r.most_h) : r.max_rows * cell_h;
    auto height_of = [&](int h) { return sixel ? round_up(h, sixel_band) : h; };
    Plan plan;
    if (known_cells) {
        int f = std::min(present::fit_scale(avail_w, avail_h), largest_factor);
        if (f > 1 && height_of(gfx::height * f) > avail_h) --f;
        if (gfx::width * f <= avail_w && height_of(gfx::height * f) <= avail_h) {
            plan.scale = f;
            plan.image = present::scale_up(screen, f);
        }
    }
    if (plan.scale == 0) {
        const int fit_h = sixel ? std::max(sixel_band, avail_h / sixel_band * sixel_band) : avail_h;
        const present::Size s = present::fit_reduced(avail_w, fit_h);
        plan.image = present::reduce(present::scale_up(screen, 1), s.width, s.height);
    }
    plan.width = plan.image.width;
    plan.height = plan.image.height;
    const int padded = height_of(plan.image.height);
    plan.image.px.resize(static_cast<std::size_t>(plan.image.width) *
                             static_cast<std::size_t>(padded), 0);
    plan.image.height = padded;
    return plan;
}

// tmux passes a sequence through to its own terminal when it is wrapped in
// its DCS with every ESC doubled.
std::string tmux_wrapped(const std::string& seq) {
    std::string out = "\033Ptmux;";
    for (char c : seq) {
        if (c == '\033') out += '\033';
        out += c;
    }
    return out + "\033\\";
}

// GNU screen passes the body of its DCS through to its own terminal, at
// most some hundred bytes a string, and any ESC but the one of the string's
// end. The bytes go in pieces, each wrapped; a piece ends after an ESC that
// a backslash follows, so that the two only meet on the outer terminal.
std::string screen_wrapped(const std::string& bytes) {
    constexpr std::size_t piece = 250;
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = std::min(bytes.size(), at + piece);
        const std::size_t st = bytes.find("\033\\", at);
        if (st != std::string::npos && st < end) end = st + 1;
        out += "\033P";
        out.append(bytes, at, end - at);
        out += "\033\\";
        at = end;
    }
    return out;
}

void add_sequence(std::string* out, const std::string& seq, bool tmux) {
    *out += tmux ? tmux_wrapped(seq) : seq;
}

// kitty graphics: a PNG (f=100) shown at once (a=T), no answer (q=2), the
// cursor left in place (C=1); sized in cells only when the cell size is not
// known, else shown at its own pixels.
std::string kitty_bytes(const std::string& payload, const Picture& pic, bool size_in_cells,
                        bool tmux) {
    std::string out;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += kitty_chunk) {
        const bool last = at + kitty_chunk >= payload.size();
        std::string seq = "\033_G";
        if (at == 0) {
            seq += "f=100,a=T,q=2,C=1,";
            if (size_in_cells)
                seq += "c=" + std::to_string(pic.cols) + ",r=" + std::to_string(pic.rows) + ",";
        }
        seq += last ? "m=0;" : "m=1;";
        seq += payload.substr(at, kitty_chunk);
        seq += "\033\\";
        add_sequence(&out, seq, tmux);
    }
    return out;
}

// iTerm2's inline image: the PNG file, at its own pixels or in cells.
std::string iterm_bytes(const std::string& png, const std::string& payload, const Picture& pic,
                        int width, int height, bool size_in_cells, bool tmux) {
    std::string seq = "\033]1337;File=inline=1;size=" + std::to_string(png.size());
    if (size_in_cells)
        seq += ";width=" + std::to_string(pic.cols) + ";height=" + std::to_string(pic.rows);
    else
        seq += ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) + "px";
    seq += ";preserveAspectRatio=1:" + payload + "\a";
    std::string out;
    add_sequence(&out, seq, tmux);
    return out;
}

}  // namespace

bool sane_cell(int w, int h) {
    return w >= least_cell_w && h >= least_cell_h && w <= most_cell_pixels && h <= most_cell_pixels;
}

bool encode(const gfx::Screen& screen, const PictureRequest& asked, Picture* out,
            std::string* why) {
    *out = Picture{};
    const PictureRequest request = bounded(asked);
    if (request.protocol == Protocol::symbols) {
        SymbolPicture sp = encode_symbols(screen, request);
        out->bytes = std::move(sp.bytes);
        out->cols = sp.cols;
        out->rows = sp.rows;
        out->width = sp.dots_w;
        out->height = sp.dots_h;
        return true;
    }
    const bool known_cells = request.cell_w > 0 && request.cell_h > 0;
    const Plan plan = plan_image(screen, request, known_cells);
    const int cell_w = known_cells ? request.cell_w : assumed_cell_w;
    const int cell_h = known_cells ? request.cell_h : assumed_cell_h;
    Picture pic;
    pic.cols = ceil_div(plan.image.width, cell_w);
    pic.rows = ceil_div(plan.image.height, cell_h);
    pic.scale = plan.scale;
    pic.width = plan.width;
    pic.height = plan.height;
    if (request.protocol == Protocol::sixel) {
        std::string six;
        if (!sixel_bytes(plan.image, &six, why)) return false;
        add_sequence(&pic.bytes, six, request.tmux);
    } else {
        std::string png;
        if (!png_bytes(plan.image, &png, why)) return false;
        const std::string payload = base64(png);
        pic.bytes = request.protocol == Protocol::kitty
                        ? kitty_bytes(payload, pic, !known_cells, request.tmux)
                        : iterm_bytes(png, payload, pic, plan.image.width, plan.image.height,
                                      !known_cells, request.tmux);
    }
    if (request.screen) pic.bytes = screen_wrapped(pic.bytes);
    *out = std::move(pic);
    return true;
}

bool encode_sixel_1x(const gfx::Screen& screen, std::string* out, std::string* why) {
    present::Pixels image = present::scale_up(screen, 1);
    image.height = round_up(gfx::height, sixel_band);
    image.px.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                    0);
    return sixel_bytes(image, out, why);
}

}  // namespace term

namespace term {

bool sixel_available(std::string* why) { return chafa::load(why) != nullptr; }

void use_chafa_library_for_test(const char* name) { chafa::use_library_for_test(name); }

}  // namespace term
