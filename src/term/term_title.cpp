// The terminal's title for the picture: pushed once, set for each file and
// page, popped at exit and by the signals' clean-up. Relies on the picture
// writer's write_all and wait_idle, the console's flush and the signals'
// clean-up; limits: names are cut to 200 bytes.
#include "term/term_title.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "host/console.h"
#include "host/signals.h"
#include "term/term_state.h"

namespace term {

namespace {

struct Title {
    std::string name;
    int page = 1;
    bool utf8 = false;
    volatile sig_atomic_t pushed = false;  // the terminal's own is on its stack
} title;

constexpr std::size_t name_limit = 200;

// The length of the UTF-8 character at s[i] that is no control character
// (C1 included), or 0.
std::size_t printable_utf8(const std::string& s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (len == 0 || lead > 0xF4 || i + len > s.size()) return 0;
    unsigned cp = lead & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3Fu);
    }
    const unsigned least[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void write_title() {
    const std::string bytes = "\x1b]2;" + title_text(title.name, title.page, title.utf8) + "\x07";
    wait_idle();   // never in the middle of a picture
    con::flush();  // nor ahead of the text before it
    write_all(bytes.data(), bytes.size());
}

// The terminal's own title back; safe in a signal handler.
void pop_now() {
    if (!title.pushed) return;
    title.pushed = false;
    static const char pop[] = "\x1b[23;0t";
    write_within(pop, sizeof pop - 1, cleanup_write_ms);  // a stopped terminal cannot hold it
}

void pop_at_exit() {
    if (!title.pushed) return;
    wait_idle();
    std::fflush(stdout);
    pop_now();
}

}  // namespace

std::string title_text(const std::string& name, int page, bool utf8) {
    std::string t = "plotview: ";
    const std::size_t end = name.size() < name_limit ? name.size() : name_limit;
    for (std::size_t i = 0; i < end;) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t len = c < 0x80 ? (c >= 0x20 && c != 0x7F) : utf8 ? printable_utf8(name, i) : 0;
        if (len == 0 || i + len > end) {
            t += '?';
            ++i;
        } else {
            t.append(name, i, len);
            i += len;
        }
    }
    return t + ", page " + std::to_string(page);
}

void title_name(const std::string& name) {
    title.name = name;
    title.page = 1;
    if (title.pushed) write_title();
}

void title_page(int page) {
    title.page = page;
    if (title.pushed) write_title();
}

void title_begin(bool utf8) {
    if (title.pushed) return;
    title.utf8 = utf8;
    sigs::add_cleanup(pop_now);
    std::atexit(pop_at_exit);
    static const char push[] = "\x1b[22;0t";
    con::flush();
    write_all(push, sizeof push - 1);
    title.pushed = true;
    write_title();
}

}  // namespace term
