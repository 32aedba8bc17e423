// Stand-in for opening the command file: fopen for a name, a duplicate of
// descriptor 0 for "-", and fstat to refuse directories before anything is
// read, and reading a pipe's bytes as they come. Relies on POSIX descriptors and
// poll. The stream is the caller's to close.
#include "host/command_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cfile {

std::FILE* open(const std::string& name, int* err) {
    std::FILE* f = nullptr;
    if (name == "-") {
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd >= 0 && !(f = ::fdopen(fd, "rb"))) {
            const int e = errno;
            ::close(fd);
            errno = e;
        }
    } else {
        errno = 0;
        f = name.empty() ? nullptr : std::fopen(name.c_str(), "rbe");
        if (!f && errno == 0) errno = ENOENT;
    }
    if (!f) {
        *err = errno;
        return nullptr;
    }
    struct stat sb;
    if (::fstat(::fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        std::fclose(f);
        *err = EISDIR;
        return nullptr;
    }
    return f;
}

std::size_t read_waiting(std::FILE* f, unsigned char* buf, std::size_t n, int* err, int wait_ms,
                         bool (*waiting)()) {
    const int fd = ::fileno(f);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait_ms);
        if (ready < 0 && errno != EINTR) {
            *err = errno;
            return 0;
        }
        if (ready <= 0) {
            if (!waiting()) return 0;
            continue;
        }
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR && errno != EAGAIN) {
            *err = errno;
            return 0;
        }
    }
}

}  // namespace cfile
