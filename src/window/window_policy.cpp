// Choices the window makes from its surroundings: video drivers, scale,
// title text. Relies on the standard library only; limits: the title forms
// know UTF-8 and Latin-1 only.
#include "window/window_policy.h"

#include <cstddef>

namespace win {

namespace {

bool set(const char* v) { return v && *v; }

// Length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), or 0.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
    if (len == 2 && c < 0xC2) return 0;  // overlong
    return len;
}

}  // namespace

std::string video_drivers(const char* display, const char* wayland, const char* runtime_dir,
                          const char* requested) {
    if (set(requested)) return requested;
    // libwayland finds a relative socket name only in the runtime folder, and
    // says so on standard error when there is none.
    const bool x11 = set(display);
    const bool wl = set(wayland) && (wayland[0] == '/' || (set(runtime_dir) && runtime_dir[0] == '/'));
    if (x11 && wl) return "x11,wayland";
    if (x11) return "x11";
    if (wl) return "wayland";
    return "";
}

int desktop_scale(int usable_w, int usable_h, int deco_w, int deco_h) {
    int k = 1;
    // 10 (640k + deco) <= 9 usable, in integers.
    while (10LL * (640LL * (k + 1) + deco_w) <= 9LL * usable_w &&
           10LL * (400LL * (k + 1) + deco_h) <= 9LL * usable_h)
        ++k;
    return k;
}

std::string title_text(const std::string& name) {
    std::string t = "plotview \xE2\x80\x94 ";
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = utf8_length(name, i);
        const auto c = static_cast<unsigned char>(name[i]);
        if (len == 0 || c < 0x20 || c == 0x7F || (len == 2 && c == 0xC2 &&
                                                  static_cast<unsigned char>(name[i + 1]) < 0xA0)) {
            t.push_back('?');  // not UTF-8, or a C0 / C1 control character
            ++i;
        } else {
            t.append(name, i, len);
            i += len;
        }
    }
    return t;
}

std::string icccm_title(const std::string& utf8_title, bool* latin1) {
    std::string out;
    bool in_utf8 = false;
    *latin1 = true;
    for (std::size_t i = 0; i < utf8_title.size();) {
        std::size_t len = utf8_length(utf8_title, i);
        if (len == 0) len = 1;  // title_text leaves none; kept as one byte
        const auto c = static_cast<unsigned char>(utf8_title[i]);
        unsigned cp = c;
        if (len == 2) cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8_title[i + 1]) & 0x3Fu);
        const bool latin = len == 1 ? c < 0x80 : len == 2 && cp >= 0xA0 && cp <= 0xFF;
        if (latin && in_utf8) {
            out += "\x1b%@";  // back to the default Latin-1 sets
            in_utf8 = false;
        } else if (!latin && !in_utf8) {
            out += "\x1b%G";  // a UTF-8 segment
            in_utf8 = true;
            *latin1 = false;
        }
        if (latin && len == 2)
            out.push_back(static_cast<char>(cp));
        else
            out.append(utf8_title, i, len);
        i += len;
    }
    if (in_utf8) out += "\x1b%@";
    return out;
}

std::vector<std::string> note_rows(const std::string& line, std::size_t cols, std::size_t rows) {
    std::string text = line;
    const std::size_t room = cols * rows;
    const std::string cut = "...";
    if (text.size() > room && cols > cut.size() && rows > 1) {
        const std::size_t tail = cols * (rows - 1);
        text = line.substr(0, cols - cut.size()) + cut + line.substr(line.size() - tail);
    } else if (text.size() > room) {
        text = line.substr(line.size() - room);
    }
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size() || out.empty(); at += cols) out.push_back(text.substr(at, cols));
    return out;
}

}  // namespace win
