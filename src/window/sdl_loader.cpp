// SDL2 loaded at run time: opens libSDL2 by its run-time name and looks up
// each function the window needs. Relies on dlopen/dlsym (POSIX); limits: the
// library stays loaded to the end, as its threads and X connection may.
#include "window/sdl_loader.h"

#include <dlfcn.h>

#include <cstdio>

#include "host/dynlib.h"

namespace sdl {

namespace {

constexpr const char* library = "libSDL2-2.0.so.0";

using dynlib::resolve;

const Api* try_load() {
    static Api api;
    // Never closed: SDL keeps threads and display connections that outlive
    // any point at which closing it would be safe.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        std::fprintf(stderr, "plotview: no window: %s\n", why ? why : library);
        return nullptr;
    }
#define PLOTVIEW_SDL_RESOLVE(name)                                                  \
    if (!resolve(handle, "SDL_" #name, &api.name)) {                                \
        std::fprintf(stderr, "plotview: no window: %s lacks SDL_" #name "\n", library); \
        return nullptr;                                                             \
    }
    PLOTVIEW_SDL_FUNCTIONS(PLOTVIEW_SDL_RESOLVE)
#undef PLOTVIEW_SDL_RESOLVE
    resolve(handle, "SDL_GetWindowWMInfo", &api.GetWindowWMInfo);  // optional
    return &api;
}

}  // namespace

const Api* load() {
    static const Api* const api = try_load();
    return api;
}

}  // namespace sdl
