// Libraries loaded at run time: a function looked up by name in a library
// opened with dlopen. Relies on dlsym (POSIX); limits: functions only.
#pragma once
#include <dlfcn.h>

#include <cstring>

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

}  // namespace dynlib
