// SDL2, loaded at run time: only when a
// window may be opened, so a run without a display never maps it. Relies on
// dlopen and SDL2's headers for the functions' types; limits: never unloaded.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

struct SDL_SysWMinfo;  // SDL_syswm.h

namespace sdl {

// The SDL2 functions the window uses (SDL_BlitSurface is a macro for UpperBlit).
#define PLOTVIEW_SDL_FUNCTIONS(X)                                                             \
    X(SetHint) X(Init) X(Quit) X(GetCurrentVideoDriver) X(GetDisplayUsableBounds)             \
    X(CreateWindow) X(SetWindowTitle) X(SetWindowMinimumSize) X(StartTextInput)               \
    X(PollEvent) X(GetWindowSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects)       \
    X(CreateRGBSurfaceWithFormat) X(FreeSurface) X(LockSurface) X(UnlockSurface)              \
    X(MapRGB) X(FillRect) X(UpperBlit) X(IntersectRect)                                       \
    X(GetTicks64) X(GetPerformanceCounter) X(GetPerformanceFrequency)                         \
    X(LogSetOutputFunction) X(GetWindowFlags) X(SetWindowFullscreen) X(ShowWindow)            \
    X(GetWindowBordersSize) X(GetWindowDisplayIndex) X(GetWindowSize) X(SetWindowSize)        \
    X(SetWindowIcon) X(TLSCleanup)

struct Api {
#define PLOTVIEW_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    PLOTVIEW_SDL_FUNCTIONS(PLOTVIEW_SDL_MEMBER)
#undef PLOTVIEW_SDL_MEMBER
    // SDL_GetWindowWMInfo, declared here without SDL_syswm.h (which brings
    // the window systems' headers); null when the library lacks it.
    SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
};

// The loaded functions, or null when the library or one of its functions is
// missing (a note says so on standard error, once). Later calls return the
// first answer.
const Api* load();

}  // namespace sdl
