// SDL2 loaded at run time: opens libSDL2 by its run-time name and looks up
// each function the window needs. Relies on host/dynlib (dlopen); limits: the
// library stays loaded to the end, as its threads and X connection may.
#include "window/sdl_loader.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "host/dynlib.h"

namespace sdl {

namespace {

constexpr dynlib::Library library{"libSDL2-2.0.so.0", "libsdl2-2.0-0", "SDL 2.0.18 or later"};

const Api* try_load() {
    static Api api;
#define PLOTVIEW_SDL_SYMBOL(name) dynlib::symbol("SDL_" #name, &api.name),
    const dynlib::Symbol symbols[] = {PLOTVIEW_SDL_FUNCTIONS(PLOTVIEW_SDL_SYMBOL)};
#undef PLOTVIEW_SDL_SYMBOL
    std::string why;
    // Never closed: SDL keeps threads and display connections that outlive
    // any point at which closing it would be safe.
    void* handle = dynlib::open(library, symbols, std::size(symbols), &why);
    if (!handle) {
        std::fprintf(stderr, "plotview: no window: %s\n", why.c_str());
        return nullptr;
    }
    dynlib::resolve(handle, "SDL_GetWindowWMInfo", &api.GetWindowWMInfo);  // optional
    return &api;
}

}  // namespace

const Api* load() {
    static const Api* const api = try_load();
    return api;
}

}  // namespace sdl
