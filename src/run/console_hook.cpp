// The page-break prompt and the start-up messages, on the program's console.
#include "run/console_hook.h"

#include "host/console.h"
#include "present/presenter.h"

namespace pv {

namespace {

void write_text(const char* text) { con::write(text); }

int get_key() { return con::getch(); }

void page_wait() {
    con::write("\x1b[2J     Press <ret> key. ");
    present::settle();  // the page is complete: the presenter shows it now
    while (con::getche() != 13) {
    }
    present::next_page();
    con::write("\x1b[2J");
}

const ConsoleHook hook{write_text, get_key, page_wait};

}  // namespace

const ConsoleHook* program_console() { return &hook; }

}  // namespace pv
