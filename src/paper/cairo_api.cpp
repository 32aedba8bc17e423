// cairo loaded at run time: opens libcairo by its run-time name and looks up
// each function the page layout needs. Relies on dlopen/dlsym (POSIX);
// limits: the library stays loaded to the end of the process.
#include "paper/cairo_api.h"

#include <dlfcn.h>

#include "host/dynlib.h"

namespace paper::cairo {

namespace {

constexpr const char* library = "libcairo.so.2";

using dynlib::resolve;

struct Loaded {
    Api api;
    std::string why;
    bool ok = false;
};

Loaded try_load() {
    Loaded l;
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        l.why = e ? e : library;
        return l;
    }
#define PLOTVIEW_CAIRO_RESOLVE(name)                                        \
    if (!resolve(handle, "cairo_" #name, &l.api.name)) {                   \
        l.why = std::string(library) + " lacks cairo_" #name " (cairo 1.16 or later is needed)"; \
        return l;                                                          \
    }
    PLOTVIEW_CAIRO_FUNCTIONS(PLOTVIEW_CAIRO_RESOLVE)
#undef PLOTVIEW_CAIRO_RESOLVE
    l.ok = true;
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
