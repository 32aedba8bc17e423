// The monotonic clock and whole writes.
#include "host/fd_io.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace fdio {

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Widened before multiplying, so a 32-bit time_t cannot overflow; 2 s and 345678901 ns give
    // 2345.
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool write_all(int fd, const char* bytes, std::size_t n, int* err, std::size_t* written) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 sets no errno, so EIO stands in.
            if (err) *err = w < 0 ? errno : EIO;
            return false;
        }
        // Added per piece, so a later failure still leaves the count prn::close compares with the
        // unread bytes.
        if (written) *written += static_cast<std::size_t>(w);
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace fdio
