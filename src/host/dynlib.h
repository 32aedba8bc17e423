// Libraries loaded at run time: a library opened with dlopen by its
// soname and its functions looked up by name. A library that is missing or
// broken is named with the Debian package that brings it, in one line.
// Relies on dlopen/dlsym (POSIX); limits: functions only; a library opened
// stays loaded to the end of the process.
#pragma once
#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace dynlib {

// Sets *out to the function name in the library behind handle; false when it
// has none. POSIX guarantees that a function's address survives the trip
// through void*.
template <typename F>
bool resolve(void* handle, const char* name, F* out) {
    void* p = dlsym(handle, name);
    if (!p) return false;
    static_assert(sizeof p == sizeof *out);
    std::memcpy(out, &p, sizeof p);
    return true;
}

// A function to look up: its name, and the function pointer it fills.
struct Symbol {
    const char* name;
    void* slot;  // the address of a function pointer
};
template <typename F>
Symbol symbol(const char* name, F* slot) {
    static_assert(sizeof(void*) == sizeof *slot);
    return {name, slot};
}

// What a library is and where it comes from.
struct Library {
    const char* soname;   // "libcairo.so.2"
    const char* package;  // the Debian package that has it: "libcairo2"
    const char* needs;    // the version its functions need: "cairo 1.16 or later"
};

// Opens the library and fills every symbol's slot. The handle, or null with
// one line in *why that names the Debian package: "libcairo.so.2 is not
// installed (Debian package libcairo2)", "... cannot be loaded (file too
// short): reinstall the Debian package libcairo2", "... lacks cairo_x
// (cairo 1.16 or later is needed: Debian package libcairo2)".
//
// For tests, PLOTVIEW_TEST_MISSING_LIBS (read once; sonames separated by
// ":") names libraries to take as not installed, as on a system without them.
void* open(const Library& lib, const Symbol* symbols, std::size_t count, std::string* why);

}  // namespace dynlib
