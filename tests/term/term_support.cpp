// The terminal picture tests' shared readers: SGR cells, sixel images through
// sixel2png and base64 payloads through base64 -d.
// Relies on libsixel-bin and coreutils; limits: the SGR codes tmux and the encoder use.
#include "term_support.h"

#include "fresh_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace termtest {

void draw_plot(const std::string& text) { fresh::run(text); }

// The buffer must hold width x height bytes, row after row. The mask keeps a byte above 7 from
// indexing past the eight palette entries.
e2e::Image rgb_of(const std::uint8_t* px, int width, int height) {
    e2e::Image im;
    im.width = width;
    im.height = height;
    im.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < im.rgb.size(); ++i) im.rgb[i] = gfx::rgb[px[i] & 7];
    return im;
}

// Dividing the output position by factor repeats each screen pixel both ways: at factor 2, output
// columns 0 and 1 both read screen column 0, and 2 and 3 read column 1.
e2e::Image screen_at(const gfx::Screen& screen, int factor) {
    e2e::Image im;
    im.width = gfx::width * factor;
    im.height = gfx::height * factor;
    im.rgb.resize(static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height));
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            im.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) +
                   static_cast<std::size_t>(x)] = gfx::rgb[screen.px[y / factor][x / factor] & 7];
    return im;
}

// Rows may differ in length, so this is the longest one's; 0 when there are no rows.
std::size_t Cells::cols() const {
    std::size_t n = 0;
    for (const auto& r : rows) n = std::max(n, r.size());
    return n;
}

// A position past a row's end or below the last row reads as a space in default colours, so
// callers can walk a full grid over rows that were cut short. The static cell keeps the returned
// reference valid after the call.
const Cell& Cells::at(std::size_t col, std::size_t row) const {
    static const Cell blank;
    if (row >= rows.size() || col >= rows[row].size()) return blank;
    return rows[row][col];
}

namespace {

// ANSI colour n (0..7): bit 0 red, bit 1 green, bit 2 blue.
long ansi_rgb(int n) {
    // For example 3 sets bits 0 and 1 and gives 0xFFFF00, yellow.
    return (n & 1 ? 0xFF0000L : 0) | (n & 2 ? 0x00FF00L : 0) | (n & 4 ? 0x0000FFL : 0);
}

// Applies one SGR sequence to colours the caller keeps, so a code that sets only the foreground
// leaves the background as it was. An empty list is the bare ESC [ m, a full reset.
void apply_sgr(const std::vector<int>& p, long* fg, long* bg) {
    if (p.empty()) {
        *fg = *bg = -1;
        return;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) *fg = *bg = -1;
        else if (v >= 30 && v <= 37) *fg = ansi_rgb(v - 30);
        else if (v >= 40 && v <= 47) *bg = ansi_rgb(v - 40);
        else if (v == 39) *fg = -1;
        else if (v == 49) *bg = -1;
        else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            // 38;2;255;128;0 gives 0xFF8000 for the foreground; 48 sets the background the same
            // way.
            const long c = (long{p[i + 2]} << 16) | (long{p[i + 3]} << 8) | p[i + 4];
            (v == 38 ? *fg : *bg) = c;
            // Steps over the mode and the three components, which would otherwise be read as codes
            // of their own.
            i += 4;
        } else {
            // Stopping here keeps a code this reader does not model, the 38;5 palette form
            // included, from leaving later cells with wrong colours.
            throw std::runtime_error("unexpected SGR " + std::to_string(v));
        }
    }
}

}  // namespace

// One pass over the bytes, with the current colours carried across line breaks until another SGR
// changes them. Empty rows at the end are dropped, while those between written rows stay so that
// row numbers hold.
Cells cells_of(const std::string& bytes) {
    Cells out;
    // Characters go into rows.back(), so a row has to exist before the first one arrives.
    out.rows.emplace_back();
    long fg = -1, bg = -1;
    std::size_t i = 0;
    // Unsigned, because isdigit must not get a negative value and the UTF-8 lead byte tests
    // compare against 0xC0 and above.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned char c = byte(i);
        if (c == '\033') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[')
                throw std::runtime_error("an escape other than CSI at byte " + std::to_string(i));
            std::size_t j = i + 2;
            std::vector<int> params;
            int v = 0;
            bool any = false;
            while (j < bytes.size() && (std::isdigit(byte(j)) || bytes[j] == ';')) {
                if (bytes[j] == ';') {
                    params.push_back(v);
                    v = 0;
                    any = false;
                } else {
                    v = v * 10 + (bytes[j] - '0');
                    any = true;
                }
                ++j;
            }
            // Tells ESC [ m, which leaves the list empty, from ESC [ 0 m, which gives one 0. A
            // trailing semicolon counts as a 0 after it: "31;" becomes 31, 0.
            if (any || !params.empty()) params.push_back(v);
            if (j >= bytes.size() || bytes[j] != 'm')
                throw std::runtime_error("a CSI other than SGR at byte " + std::to_string(i));
            apply_sgr(params, &fg, &bg);
            i = j + 1;
        } else if (c == '\r') {
            // A carriage return is dropped and does not move back to column 0; only a line feed
            // starts a new row.
            ++i;
        } else if (c == '\n') {
            out.rows.emplace_back();
            ++i;
        } else {
            char32_t cp = c;
            // The lead byte tells how many continuation bytes follow, each adding six bits. E2 96
            // 80 has two: the lead keeps 2, then 0x96, then 0x2580, the upper half block, stored
            // as one cell.
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra) cp = c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
            out.rows.back().push_back(Cell{cp, fg, bg});
            i += static_cast<std::size_t>(extra) + 1;
        }
    }
    while (!out.rows.empty() && out.rows.back().empty()) out.rows.pop_back();
    return out;
}

std::vector<std::string> sixel_images(const std::string& stream) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = stream.find("\033P", at)) != std::string::npos) {
        const std::size_t end = stream.find("\033\\", at);
        // An image cut off mid-stream is an error, so a caller never gets a partial one.
        if (end == std::string::npos) throw std::runtime_error("a sixel image without its end");
        out.push_back(stream.substr(at, end + 2 - at));
        // Resumes after the two-byte terminator, which is part of the image just stored.
        at = end + 2;
    }
    return out;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A shell that did not exit normally, such as one ended by a signal, gives 128, so tests against 0
// fail as they should.
int sh(const std::string& command) {
    const int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// The command's exit status is dropped, and a pipe that cannot be opened gives an empty string, so
// callers judge by the text alone.
std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TmuxSession::TmuxSession(const std::string& tag, const std::string& config, int cols, int rows,
                         const std::string& dir, const std::string& command)
    : tmux_("tmux -L plotview-" + tag + "-" + std::to_string(::getpid()) + " -f '" + config + "'") {
    // The paths and the command stand in single quotes, so none may contain one. The session is
    // detached, so tmux returns at once and the command may still be starting when started_ is
    // set.
    started_ = sh(tmux_ + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                  " -s t -c '" + dir + "' '" + command + "'") == 0;
}

TmuxSession::~TmuxSession() { sh(tmux_ + " kill-server 2>/dev/null"); }

std::string TmuxSession::capture() const { return output_of(tmux_ + " capture-pane -p -e -t t"); }

// The search runs on raw bytes, escapes included, so text must lie in a single colour run on one
// line. A timeout is not reported: callers look for the text again in the result.
std::string TmuxSession::wait_for(const std::string& text) const {
    std::string screen;
    for (int tries = 0; tries < 600; ++tries) {
        screen = capture();
        if (screen.find(text) != std::string::npos) break;
        ::usleep(50000);
    }
    return screen;
}

// The keys are pasted unquoted into a shell command: several names split at spaces, and shell
// characters need the caller's own quoting.
bool TmuxSession::send_keys(const std::string& keys) const { return sh(tmux_ + " send-keys -t t " + keys) == 0; }

// The scratch names are fixed, so a second call in the same folder overwrites the first one's
// files; the image returned is already read.
e2e::Image decode_sixel(const TempDir& dir, const std::string& six) {
    dir.write("in.six", six);
    if (sh("sixel2png -i '" + dir.path("in.six") + "' -o '" + dir.path("six.png") + "'") != 0)
        throw std::runtime_error("sixel2png failed");
    return e2e::read_png(dir.path("six.png"));
}

e2e::Image decode_base64_png(const TempDir& dir, const std::string& text) {
    dir.write("in.b64", text);
    if (sh("base64 -d '" + dir.path("in.b64") + "' > '" + dir.path("b64.png") + "'") != 0)
        throw std::runtime_error("base64 -d failed");
    return e2e::read_png(dir.path("b64.png"));
}

// Colour 0 is the black ground and does not count as lit.
bool BlockColours::lit() const {
    for (int c = 1; c < 8; ++c)
        if (count[c]) return true;
    return false;
}

bool BlockColours::holds(long rgb) const {
    for (int c = 0; c < 8; ++c)
        if (count[c] && static_cast<long>(gfx::rgb[c]) == rgb) return true;
    return false;
}

// The -1 stands both for no lit colour and for several, so callers must not take it as a sign of
// black.
long BlockColours::only_lit_colour() const {
    long found = -1;
    for (int c = 1; c < 8; ++c) {
        if (!count[c]) continue;
        if (found >= 0) return -1;
        found = static_cast<long>(gfx::rgb[c]);
    }
    return found;
}

std::vector<BlockColours> blocks_of(const gfx::Screen& screen, int w, int h) {
    std::vector<BlockColours> b(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < gfx::height; ++y)
        for (int x = 0; x < gfx::width; ++x) {
            // The row term is floored to a whole block row before it is multiplied by w;
            // regrouping the factors would break that. With w 80 and a width of 640, x 639 gives
            // 79, the last column.
            const long i = static_cast<long>(y) * h / gfx::height * w +
                           static_cast<long>(x) * w / gfx::width;
            ++b[static_cast<std::size_t>(i)].count[screen.px[y][x] & 7];
        }
    return b;
}

namespace {

std::string where(int i, int j) { return "(" + std::to_string(i) + "," + std::to_string(j) + ")"; }

// One dot or pixel shown lit or not, in a colour, against its block.
// rgb -1: only whether it is lit is looked at.
void check_dot(const BlockColours& b, bool lit, long rgb, const std::string& at, int* n,
               std::vector<std::string>* faults) {
    // The first test that fails names the fault, so a dot counts once at most. A block with
    // several lit colours may show any of them; one with a single lit colour must show that one.
    std::string fault;
    if (b.lit() && !lit) fault = "lit block shown blank";
    else if (!b.lit() && lit) fault = "black block shown lit";
    else if (rgb == -1) return;
    else if (lit && !b.holds(rgb)) fault = "shown in a colour the block lacks";
    else if (lit && b.only_lit_colour() >= 0 && b.only_lit_colour() != rgb)
        fault = "not in the block's one colour";
    if (fault.empty()) return;
    ++*n;
    // The count goes on past the 20 messages, so the result is *n and not the list's size.
    if (faults->size() < 20) faults->push_back(fault + " at " + at);
}

}  // namespace

int block_faults(const gfx::Screen& screen, const e2e::Image& image, int w, int h,
                 std::vector<std::string>* faults) {
    // Extra rows are allowed because sixel bands are six pixels high: 400 rows need 67 bands,
    // which make 402. The width must match exactly.
    if (image.width != w || image.height < h) {
        faults->push_back("image is " + std::to_string(image.width) + "x" +
                          std::to_string(image.height));
        // Counts every block as wrong, since none can be compared.
        return w * h;
    }
    const std::vector<BlockColours> b = blocks_of(screen, w, h);
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const long rgb = static_cast<long>(image.at(i, j));
            check_dot(b[static_cast<std::size_t>(j * w + i)], rgb != 0, rgb, where(i, j), &n,
                      faults);
        }
    // Rows beyond the picture are band padding and must stay black.
    for (int j = h; j < image.height; ++j)
        for (int i = 0; i < w; ++i)
            if (image.at(i, j) != 0) {
                ++n;
                if (faults->size() < 20) faults->push_back("padding lit at " + where(i, j));
            }
    return n;
}

int symbol_faults(const gfx::Screen& screen, const Cells& cells, bool braille, int dots_w,
                  int dots_h, std::vector<std::string>* faults) {
    const int per_x = braille ? 2 : 1, per_y = braille ? 4 : 2;
    // Braille dot bits by dot row and column.
    const unsigned bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    const std::vector<BlockColours> b = blocks_of(screen, dots_w, dots_h);
    int n = 0;
    // Rounded up so that a partly used last cell is still checked: 161 braille dots take 81
    // columns.
    const int cols = (dots_w + per_x - 1) / per_x, rows = (dots_h + per_y - 1) / per_y;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = cells.at(static_cast<std::size_t>(c), static_cast<std::size_t>(r));
            BlockColours lit_blocks;  // braille: what the cell's lit dots stand for
            for (int dy = 0; dy < per_y; ++dy)
                for (int dx = 0; dx < per_x; ++dx) {
                    const int x = c * per_x + dx, y = r * per_y + dy;
                    // Dots past the picture's edge in such a cell have no block to compare with.
                    if (x >= dots_w || y >= dots_h) continue;
                    bool lit;
                    long rgb;
                    if (braille) {
                        const bool is_braille = cell.ch >= 0x2800 && cell.ch <= 0x28FF;
                        // U+2809 has bits 0x01 and 0x08, so its two top dots are lit.
                        lit = is_braille && ((cell.ch - 0x2800) & bit[dy][dx]);
                        rgb = -1;  // the cell's colour is checked below
                        // -2 matches no palette colour, so the dot is a fault over a lit block as
                        // well as a black one; -1 would skip the colour test.
                        if (!is_braille && cell.ch != U' ') lit = true, rgb = -2;  // a stray symbol
                        const BlockColours& here = b[static_cast<std::size_t>(y * dots_w + x)];
                        // Black counts are left out, so a cell drawn in black cannot pass the
                        // colour check below.
                        if (lit && here.lit())
                            for (int k = 1; k < 8; ++k) lit_blocks.count[k] += here.count[k];
                    } else {
                        // ' ' shows the background in both halves, the upper half block
                        // its foreground above and background below.
                        rgb = cell.ch == 0x2580 && dy == 0 ? cell.fg : cell.bg;
                        if (cell.ch != U' ' && cell.ch != 0x2580) rgb = -2;
                        // The terminal's default colour counts as dark, just like black.
                        lit = rgb != 0 && rgb != -1;
                    }
                    check_dot(b[static_cast<std::size_t>(y * dots_w + x)], lit, rgb,
                              "dot " + where(x, y) + " in cell " + where(c, r), &n, faults);
                }
            // A braille cell has one colour: one its lit dots' blocks hold.
            if (braille && lit_blocks.lit())
                check_dot(lit_blocks, true, cell.fg, "cell " + where(c, r), &n, faults);
        }
    return n;
}

// Sizes are compared first because a 2 x 3 and a 3 x 2 image hold equally many pixels but do not
// line up; such a pair counts 6.
long mismatches(const e2e::Image& a, const e2e::Image& b) {
    if (a.width != b.width || a.height != b.height)
        return std::max<long>(static_cast<long>(a.rgb.size()), static_cast<long>(b.rgb.size()));
    long n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
    return n;
}

}  // namespace termtest
