// chafa loaded at run time: opens libchafa by its run-time name and looks up
// each function the sixel encoder needs. Relies on dlopen/dlsym (POSIX);
// limits: the library stays loaded to the end of the process.
#include "term/chafa_api.h"

#include <dlfcn.h>

#include "host/dynlib.h"

namespace term::chafa {

namespace {

using dynlib::resolve;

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
    void* handle = dlopen(l->library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        l->why = e ? e : l->library;
        return;
    }
#define PLOTVIEW_CHAFA_RESOLVE(name)                                                    \
    if (!resolve(handle, "chafa_" #name, &l->api.name)) {                               \
        l->why = l->library + " lacks chafa_" #name " (chafa 1.12 or later is needed)"; \
        return;                                                                        \
    }
    PLOTVIEW_CHAFA_FUNCTIONS(PLOTVIEW_CHAFA_RESOLVE)
#undef PLOTVIEW_CHAFA_RESOLVE
    // glib comes with chafa; dlsym on chafa's handle searches its dependencies.
    if (!resolve(handle, "g_string_free", &l->api.string_free)) {
        l->why = l->library + " brings no g_string_free (glib)";
        return;
    }
    l->ok = true;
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
