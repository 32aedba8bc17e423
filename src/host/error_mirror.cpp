// Standard error as a stdio stream that writes to descriptor 2 and tells its
// observers. Relies on glibc (fopencookie; stderr is an ordinary variable
// there) and POSIX write; limits: unbuffered, as standard error is; two observers.
#include "host/error_mirror.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace errs {

namespace {

// The observers, and whether stderr is the mirroring stream yet.
struct Mirror {
    void (*observers[2])(const char*, std::size_t) = {};
    std::string (*filter)(std::string_view) = nullptr;
    bool installed = false;
} mirror;

extern "C" ssize_t write_both(void*, const char* raw, size_t raw_size) {
    const std::string filtered = mirror.filter ? mirror.filter(std::string_view(raw, raw_size)) : "";
    const char* buf = mirror.filter ? filtered.data() : raw;
    const std::size_t size = mirror.filter ? filtered.size() : raw_size;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // as with a plain stderr, a lost message is not an error of the run
        done += static_cast<std::size_t>(n);
    }
    for (auto* observer : mirror.observers)
        if (observer) observer(buf, size);
    return static_cast<ssize_t>(raw_size);
}

// stderr becomes the mirroring stream (once).
void install() {
    if (mirror.installed) return;
    cookie_io_functions_t io{};
    io.write = write_both;
    std::fflush(stderr);
    FILE* f = fopencookie(nullptr, "w", io);
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    mirror.installed = true;
    stderr = f;  // the old stream stays open: it is still descriptor 2's
}

}  // namespace

void mirror_stderr(void (*observer)(const char* bytes, std::size_t n)) {
    for (auto*& slot : mirror.observers) {
        if (slot == observer) return;
        if (!slot) {
            slot = observer;
            break;
        }
    }
    install();
}

void filter_stderr(std::string (*filter)(std::string_view bytes)) {
    mirror.filter = filter;
    if (filter) install();
}

}  // namespace errs
