// Stand-in for opening the command file: fopen for a name, a duplicate of
// descriptor 0 for "-", and fstat to refuse directories before anything is
// read. Relies on POSIX descriptors. The stream is the caller's to close.
#include "host/command_file.h"

#include <fcntl.h>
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

}  // namespace cfile
