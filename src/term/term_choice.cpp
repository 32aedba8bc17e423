// The terminal picture's protocol choice: PLOTVIEW_TERM, then terminals without
// pictures, tmux and screen, the terminal's answer and the environment.
// Relies on getenv and the locale's code set; limits: TERM names are matched by
// common prefixes only.
#include "term/term_choice.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace term {

namespace {

// An empty variable counts the same as one that is not there, so TMUX="" does not mean tmux.
bool set(const char* v) { return v && *v; }

// substr cuts the count to what s holds, so an s shorter than the prefix compares unequal instead
// of reading past its end.
bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// TERM names of terminals without colour, or without any control at all.
const char* no_picture_reason(const char* term_name) {
    // Must come before the string_view below, which may not be built from null.
    if (!set(term_name)) return "TERM not set";
    const std::string_view t = term_name;
    if (t == "dumb") return "TERM=dumb";
    // The size test guards t[2] and limits the digit rule to names of five characters or more:
    // vt100 and vt220 count as monochrome, vt420 does not, and vt340 is exempt by its exact name.
    const bool mono = t.ends_with("-mono") || t.ends_with("-m") || starts(t, "vt5") ||
                      (starts(t, "vt") && t.size() >= 5 && t[2] >= '1' && t[2] <= '3' && t != "vt340");
    return mono ? "monochrome" : nullptr;
}

// What TERM, TERM_PROGRAM and the like name, without asking the terminal.
Protocol from_environment(const Surroundings& s) {
    const std::string_view t = set(s.term) ? s.term : "";
    const std::string_view program = set(s.term_program) ? s.term_program : "";
    // The first match wins, so a kitty window id outranks whatever TERM_PROGRAM says.
    if (set(s.kitty_window_id) || t == "xterm-kitty" || t == "xterm-ghostty") return Protocol::kitty;
    if (program == "iTerm.app" || program == "WezTerm") return Protocol::iterm;
    if (starts(t, "foot") || starts(t, "mlterm") || starts(t, "contour")) return Protocol::sixel;
    return Protocol::symbols;
}

// On false *p is left unwritten; the empty string and "auto" also give false.
bool parse_protocol(std::string_view v, Protocol* p) {
    if (v == "sixel") *p = Protocol::sixel;
    else if (v == "kitty") *p = Protocol::kitty;
    else if (v == "iterm") *p = Protocol::iterm;
    else if (v == "symbols") *p = Protocol::symbols;
    else return false;
    return true;
}

const char* protocol_name(Protocol p) {
    switch (p) {
        case Protocol::sixel: return "sixel";
        case Protocol::kitty: return "kitty";
        case Protocol::iterm: return "iterm";
        case Protocol::symbols: break;
    }
    return "symbols";
}

// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG; the POSIX
// locale when none is set) has UTF-8 characters. A locale that is not
// installed is judged by its name.
bool utf8_locale() {
    if (const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        const std::string_view code_set = nl_langinfo_l(CODESET, named);
        const bool utf8 = code_set == "UTF-8";
        freelocale(named);
        return utf8;
    }
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (set(name = std::getenv(variable))) break;
    return set(name) && (strcasestr(name, "utf-8") || strcasestr(name, "utf8"));
}

}  // namespace

Surroundings Surroundings::from_environment() {
    Surroundings s;
    s.plotview_term = std::getenv("PLOTVIEW_TERM");
    s.term = std::getenv("TERM");
    s.term_program = std::getenv("TERM_PROGRAM");
    s.kitty_window_id = std::getenv("KITTY_WINDOW_ID");
    s.colorterm = std::getenv("COLORTERM");
    s.tmux = std::getenv("TMUX");
    s.sty = std::getenv("STY");
    s.utf8 = utf8_locale();
    return s;
}

Choice choose(const Surroundings& s, bool can_ask) {
    Choice c;
    const std::string_view colorterm = set(s.colorterm) ? s.colorterm : "";
    c.truecolor = colorterm == "truecolor" || colorterm == "24bit";
    c.braille = !(set(s.term) && starts(s.term, "linux"));  // the console font has none
    c.unicode = s.utf8;
    const std::string_view t = set(s.term) ? s.term : "";
    const bool multiplexed = set(s.tmux) || set(s.sty) || starts(t, "tmux") || starts(t, "screen");
    const std::string_view wanted = s.plotview_term ? s.plotview_term : "";
    if (wanted == "off") {
        c.why_not = "and PLOTVIEW_TERM=off keeps it out of the terminal";
        return c;
    }
    Protocol named;
    if (parse_protocol(wanted, &named)) {
        c.show = true;
        c.protocol = named;
        const bool in_tmux = set(s.tmux) || starts(t, "tmux");
        c.tmux = named != Protocol::symbols && in_tmux;
        c.screen = named != Protocol::symbols && !in_tmux && (set(s.sty) || starts(t, "screen"));
        return c;
    }
    if (!wanted.empty() && wanted != "auto")
        c.warning = "plotview: PLOTVIEW_TERM=" + std::string(wanted) +
                    ": not one of auto, sixel, kitty, iterm, symbols, off; using auto";
    if (const char* why = no_picture_reason(s.term)) {
        c.why_not = std::string(why) == "monochrome"
                        ? "and the terminal (TERM=" + std::string(t) + ") shows no colours"
                        : "and the terminal (" + std::string(why) + ") shows no picture";
        return c;
    }
    c.show = true;
    if (multiplexed) return c;  // symbols: what tmux and screen pass on
    c.protocol = from_environment(s);
    c.ask = can_ask;
    return c;
}

Choice without_passthrough(Choice named) {
    named.warning = std::string("plotview: tmux passes no ") + protocol_name(named.protocol) +
                    " picture on (allow-passthrough is off): tmux set -g allow-passthrough on"
                    " shows it; drawing symbols";
    named.protocol = Protocol::symbols;
    named.tmux = false;
    return named;
}

// Only ask and protocol change; the rest of the first choice is kept. With both kitty and sixel
// reported, kitty wins.
Choice decide(Choice asked, const Surroundings& s, const Answer& a) {
    asked.ask = false;
    if (a.kitty) asked.protocol = Protocol::kitty;
    else if (a.sixel) asked.protocol = Protocol::sixel;
    else asked.protocol = from_environment(s);
    return asked;
}

}  // namespace term
