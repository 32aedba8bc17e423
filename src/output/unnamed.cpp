// New output files made without a name and linked in once complete (see
// unnamed.h). Relies on O_TMPFILE, linkat and the temporary-file guard;
// limits: Linux with /proc mounted.
#include "output/unnamed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "output/temp_guard.h"

namespace outfile::unnamed {

namespace {

// The link the kernel follows to the open file itself.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int open_in(const std::string& folder) {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int link_at(int fd, const std::string& path, bool replaces) {
    if (!replaces) {
        const std::string from = proc_path(fd);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    // A file is under the name: this one replaces it.
    std::string temp;
    const int err = name_beside(fd, path, &temp);
    if (err != 0) return err;
    const int moved = ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    tmpguard::release(temp, moved != 0);
    return moved;
}

int name_beside(int fd, const std::string& path, std::string* temp) {
    *temp = temp_template(path);
    const int err = tmpguard::link_guarded(proc_path(fd), temp);
    if (err != 0) temp->clear();
    return err;
}

}  // namespace outfile::unnamed
