// How the screen is shown in a terminal without a window: the protocol from
// PLOTVIEW_TERM, the terminal's answer and the environment (TERM and the like).
// Relies on nothing else; limits: the environment is read, never terminfo.
#pragma once
#include <string>

#include "term/picture.h"

namespace term {

// The environment as the choice reads it (null: not set).
struct Surroundings {
    const char* plotview_term = nullptr;
    const char* term = nullptr;
    const char* term_program = nullptr;
    const char* kitty_window_id = nullptr;
    const char* colorterm = nullptr;
    const char* tmux = nullptr;
    const char* sty = nullptr;  // GNU screen's session
    bool utf8 = true;           // the locale's characters are UTF-8
    static Surroundings from_environment();
};

// What the terminal answered when asked (see terminal_query.h).
struct Answer {
    bool answered = false;  // the device attributes came back
    bool sixel = false;     // they include 4
    bool kitty = false;     // the kitty graphics query was answered OK
};

struct Choice {
    bool show = false;          // a picture is drawn in the terminal
    bool ask = false;           // the terminal is to be asked first (then decide)
    Protocol protocol = Protocol::symbols;
    bool tmux = false;          // a named pixel protocol inside tmux
    bool screen = false;        // or inside GNU screen (STY set, not in tmux)
    bool truecolor = false;
    bool braille = true;
    bool unicode = true;        // symbols may be UTF-8 (else coloured cells, ASCII only)
    std::string why_not;        // when !show: why, for the no-window line
    std::string warning;        // a bad PLOTVIEW_TERM: the line for stderr
};

// The choice before asking: off, a named protocol, a terminal that shows no
// picture, symbols inside tmux or screen, or ask (when the terminal can be
// asked: keys come from it) and otherwise what the environment names.
Choice choose(const Surroundings& s, bool can_ask);

// The choice for tmux with its passthrough off, which keeps a pixel protocol
// from the terminal: symbols, and the line that names the setting.
Choice without_passthrough(Choice named);

// The choice once asked: the terminal's answer, or what the environment
// names when it gave none or named no pixel protocol.
Choice decide(Choice asked, const Surroundings& s, const Answer& a);

}  // namespace term
