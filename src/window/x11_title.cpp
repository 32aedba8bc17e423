// The ICCCM title properties, written through the libX11 that SDL loaded
// (looked up without loading it again). Relies on dlopen's RTLD_NOLOAD and
// SDL_GetWindowWMInfo; limits: X11 only, failures leave SDL's properties.
#include "window/x11_title.h"

#include <dlfcn.h>

#include <SDL_syswm.h>
#include <X11/Xatom.h>


#include "host/dynlib.h"

namespace win {

namespace {

struct Xlib {
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XChangeProperty) change_property = nullptr;
    decltype(&XFlush) flush = nullptr;
};

using dynlib::resolve;

const Xlib* xlib() {
    static Xlib x;
    static const bool ok = [] {
        void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        return h && resolve(h, "XInternAtom", &x.intern_atom) &&
               resolve(h, "XChangeProperty", &x.change_property) && resolve(h, "XFlush", &x.flush);
    }();
    return ok ? &x : nullptr;
}

}  // namespace

void set_icccm_title(const sdl::Api& api, SDL_Window* window, const std::string& text, bool latin1) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!api.GetWindowWMInfo || !api.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const Xlib* x = xlib();
    if (!x) return;
    Display* d = info.info.x11.display;
    const Atom type = latin1 ? XA_STRING : x->intern_atom(d, "COMPOUND_TEXT", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (const Atom property : {XA_WM_NAME, XA_WM_ICON_NAME})
        x->change_property(d, info.info.x11.window, property, type, 8, PropModeReplace, bytes,
                           static_cast<int>(text.size()));
    x->flush(d);
}

}  // namespace win
