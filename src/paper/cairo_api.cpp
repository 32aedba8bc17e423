// cairo loaded at run time: opens libcairo by its run-time name and looks up
// each function the page layout needs. Relies on host/dynlib (dlopen);
// limits: the library stays loaded to the end of the process.
#include "paper/cairo_api.h"

#include <iterator>

#include "host/dynlib.h"

namespace paper::cairo {

namespace {

constexpr dynlib::Library library{"libcairo.so.2", "libcairo2", "cairo 1.16 or later"};

struct Loaded {
    Api api;
    std::string why;
    bool ok = false;
};

Loaded try_load() {
    Loaded l;
#define PLOTVIEW_CAIRO_SYMBOL(name) dynlib::symbol("cairo_" #name, &l.api.name),
    const dynlib::Symbol symbols[] = {PLOTVIEW_CAIRO_FUNCTIONS(PLOTVIEW_CAIRO_SYMBOL)};
#undef PLOTVIEW_CAIRO_SYMBOL
    l.ok = dynlib::open(library, symbols, std::size(symbols), &l.why) != nullptr;
    return l;
}

}  // namespace

const Api* load(std::string* why) {
    static const Loaded loaded = try_load();
    if (!loaded.ok) {
        *why = "cairo: " + loaded.why;
        return nullptr;
    }
    return &loaded.api;
}

}  // namespace paper::cairo
