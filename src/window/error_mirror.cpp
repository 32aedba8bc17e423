// Standard error as a stdio stream that writes to descriptor 2 and tells an
// observer. Relies on glibc (fopencookie; stderr is an ordinary variable
// there) and POSIX write; limits: unbuffered, as standard error is.
#include "window/error_mirror.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace win {

namespace {

void (*observer_fn)(const char*, std::size_t) = nullptr;

extern "C" ssize_t write_both(void*, const char* buf, size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // as with a plain stderr, a lost message is not an error of the run
        done += static_cast<std::size_t>(n);
    }
    if (observer_fn) observer_fn(buf, size);
    return static_cast<ssize_t>(size);
}

}  // namespace

void mirror_stderr(void (*observer)(const char* bytes, std::size_t n)) {
    if (observer_fn) return;
    cookie_io_functions_t io{};
    io.write = write_both;
    std::fflush(stderr);
    FILE* f = fopencookie(nullptr, "w", io);
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    observer_fn = observer;
    stderr = f;  // the old stream stays open: it is still descriptor 2's
}

}  // namespace win
