// chafa loaded at run time: opens libchafa by its run-time name and looks up
// each function the sixel encoder needs. Relies on host/dynlib (dlopen);
// limits: the library stays loaded to the end of the process.
#include "term/chafa_api.h"

#include <iterator>

#include "host/dynlib.h"

namespace term::chafa {

namespace {

struct Loaded {
    Api api;
    std::string why;
    bool ok = false;
    bool tried = false;
    std::string library = "libchafa.so.0";
};

Loaded state;

void try_load(Loaded* l) {
    l->tried = true;
#define PLOTVIEW_CHAFA_SYMBOL(name) dynlib::symbol("chafa_" #name, &l->api.name),
    // glib comes with chafa; dlsym on chafa's handle searches its dependencies.
    const dynlib::Symbol symbols[] = {PLOTVIEW_CHAFA_FUNCTIONS(PLOTVIEW_CHAFA_SYMBOL)
                                          dynlib::symbol("g_string_free", &l->api.string_free)};
#undef PLOTVIEW_CHAFA_SYMBOL
    const dynlib::Library library{l->library.c_str(), "libchafa0", "chafa 1.12 or later"};
    l->ok = dynlib::open(library, symbols, std::size(symbols), &l->why) != nullptr;
}

}  // namespace

const Api* load(std::string* why) {
    if (!state.tried) try_load(&state);
    if (!state.ok) {
        *why = "chafa: " + state.why;
        return nullptr;
    }
    return &state.api;
}

void use_library_for_test(const char* name) {
    state = Loaded{};
    state.library = name;
}

}  // namespace term::chafa
