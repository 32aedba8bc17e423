// The protected-symlink rule for the links plotview writes through (the
// printer device PRN, the convert mode's outputs and output folder).
// Relies on lstat and stat; limits: only the link's own folder is looked at.
#include "output/link_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace link_rule {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool may_follow(const std::string& path, std::string* reason) {
    struct stat ls, ds;
    if (::lstat(path.c_str(), &ls) != 0 || ::stat(folder_of(path).c_str(), &ds) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    if (!S_ISLNK(ls.st_mode)) return true;  // replaced meanwhile: opened without following
    const bool shared = (ds.st_mode & S_ISVTX) && (ds.st_mode & S_IWOTH);
    if (!shared || ls.st_uid == ::geteuid() || ls.st_uid == ds.st_uid) return true;
    *reason = "symlink not followed: owned by another user in a sticky world-writable directory";
    return false;
}

}  // namespace link_rule
