// The divisor of the program's fixed waits, read once from the environment.
#include "host/timings.h"

#include <cstdlib>
#include <cstring>

namespace timings {

namespace {

int divisor_from_environment() {
    const char* text = std::getenv("PLOTVIEW_TIME_DIVISOR");
    if (!text || !*text || std::strlen(text) > 3) return 1;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 1;
        value = value * 10 + (*p - '0');
    }
    return value >= 1 && value <= 100 ? value : 1;
}

}  // namespace

int shortened(int ms) {
    static const int divisor = divisor_from_environment();
    const int result = ms / divisor;
    return result > 0 ? result : 1;
}

}  // namespace timings
