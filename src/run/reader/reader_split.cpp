// The plain split of a line, get_cmd and get_arg, byte by byte: the
// definition the one-pass reader (reader.cpp) is proven identical to. The
// program reads through the one-pass reader alone; this file is built for
// the tests and the benchmarks that compare the two (plotreader_split).
#include <cstddef>
#include <cstring>

#include "run/reader/reader.h"

namespace pv {

void get_cmd() {
    comand = 0;
    if (a[0] == 0) return;
    std::size_t skip = 0;
    while (a[skip] == ' ') ++skip;
    std::memmove(a, a + skip, std::strlen(a + skip) + 1);
    if (a[0] == 0) return;
    comand = static_cast<signed char>(a[0]);
    std::memmove(a, a + 1, std::strlen(a + 1) + 1);
}

std::int16_t get_arg() {
    forget_field_numbers();
    if (comand == 'P') {
        char* out = arg[0];
        for (const char* p = a; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c <= 0x7F) *out++ = *p;
        }
        *out = 0;
        return 1;
    }
    // Fields beyond the twentieth are dropped; the count stops at 20.
    std::int16_t count = 0;
    const char* p = a;
    for (;;) {
        char* out = arg[count];
        *out++ = *p++;  // the first byte is copied even when it is a comma
        while (*p && *p != ',') *out++ = *p++;
        *out = 0;
        ++count;
        if (*p == 0 || count == n_slots) return count;
        ++p;  // the comma
        if (*p == 0) {
            arg[count][0] = 0;
            return static_cast<std::int16_t>(count + 1);
        }
    }
}

}  // namespace pv
