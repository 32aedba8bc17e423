// Output files: a new file written unnamed and linked in when complete, a
// regular file written under a temporary name beside it and renamed over it,
// a device or FIFO written into. Relies on POSIX files, unnamed files and the
// temporary-file guard; limits: a path near PATH_MAX has no room for its temporary.
#include "output/outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/link_rule.h"
#include "host/signals.h"
#include "output/temp_guard.h"
#include "output/unnamed.h"

namespace outfile {

namespace {

// The files no output may replace, by device and inode.
struct Protected {
    std::vector<std::pair<dev_t, ino_t>> inputs;
} guarded;

// Who renames a closed output: this process, or the one it hands it to.
struct Placing {
    HandOn hand_on = nullptr;
    void (*on_disk_full)() = nullptr;
} placing;

// The last output failure: its errno, and whether the folder refused.
struct LastFailure {
    int err = 0;
    bool of_folder = false;
} last_failure;

void record_failure(int err) {
    last_failure.err = err;
    if ((err == ENOSPC || err == EDQUOT) && placing.on_disk_full) placing.on_disk_full();
}

std::string reason(const std::string& name, int err) {
    record_failure(err);
    return name + ": " + std::strerror(err);
}

// Standard output's reader has gone away: the run ends at once and quietly,
// by SIGPIPE, also when SIGPIPE was ignored at start.
void gone_reader(std::FILE* f, int err) {
    if (f == stdout && err == EPIPE) sigs::die_by(SIGPIPE);
}

bool is_input(const struct stat& st) {
    for (const auto& id : guarded.inputs)
        if (id.first == st.st_dev && id.second == st.st_ino) return true;
    return false;
}

const char temp_suffix[] = ".part-XXXXXX";
constexpr std::size_t temp_suffix_len = sizeof temp_suffix - 1;

}  // namespace

// NAME cut so that it fits the folder's longest name wherever the target's
// name fits.
std::string temp_template(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = "." + (slash == std::string::npos ? path : path.substr(slash + 1));
    const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    const std::size_t limit = max > static_cast<long>(temp_suffix_len) ? static_cast<std::size_t>(max) : NAME_MAX;
    if (base.size() + temp_suffix_len > limit) base.resize(limit - temp_suffix_len);
    return dir + base + temp_suffix;
}

namespace {

// For a link in /proc, which only the kernel can follow: the descriptor N
// when it is this process's /proc/PID/fd/N (where /dev/stdout and
// /dev/fd/N lead), else -1. False when path is no such link.
bool proc_link(const std::string& path, int* fd_number) {
    const std::string folder = link_rule::folder_of(path);
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return false;
    *fd_number = -1;
    char real[PATH_MAX];
    const std::string base = path.substr(path.rfind('/') + 1);
    if (!::realpath(folder.c_str(), real) || std::string(real) != "/proc/" + std::to_string(::getpid()) + "/fd" ||
        base.empty() || base.size() > 6 || base.find_first_not_of("0123456789") != std::string::npos)
        return true;
    *fd_number = std::stoi(base);
    return true;
}

// Follows the symlinks of target's last part as the kernel would, each
// under the link rule. The end: *path, the name to write; *fd_number, a
// descriptor of this process the links lead to (or -1); *direct, a link
// into /proc that only the kernel can follow (then *path is that link).
bool resolve(const std::string& target, std::string* path, int* fd_number, bool* direct,
             std::string* why) {
    *path = target;
    *fd_number = -1;
    *direct = false;
    for (int hops = 0;; ++hops) {
        struct stat ls;
        if (::lstat(path->c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return true;
        if (hops == 40) {
            *why = reason(target, ELOOP);
            return false;
        }
        std::string rule;
        if (!link_rule::may_follow(*path, &rule)) {
            *why = target + ": " + rule;
            return false;
        }
        if (proc_link(*path, fd_number)) {
            *direct = *fd_number < 0;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path->c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            *why = reason(target, n < 0 ? errno : ENOENT);
            return false;
        }
        std::string next(buf, static_cast<std::size_t>(n));
        if (next[0] != '/' && path->find('/') != std::string::npos)
            next = link_rule::folder_of(*path) + "/" + next;
        *path = next;
    }
}

}  // namespace

void protect_inputs(const std::vector<std::string>& names) {
    guarded.inputs.clear();
    for (const std::string& name : names) {
        struct stat st;
        const int got = name == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(name.c_str(), &st);
        if (got == 0 && S_ISREG(st.st_mode)) guarded.inputs.emplace_back(st.st_dev, st.st_ino);
    }
}

Output::~Output() { abandon(); }

bool Output::open(const std::string& target, std::string* why) {
    abandon();
    last_failure = {};
    target_ = target;
    error_ = 0;
    direct_ = replaces_ = unnamed_ = false;
    if (target == "-") {
        f_ = stdout;
        return true;
    }
    int fd_number = -1;
    bool through_proc = false;
    if (!resolve(target, &path_, &fd_number, &through_proc, why)) return false;
    struct stat st;
    const bool exists = fd_number >= 0 ? ::fstat(fd_number, &st) == 0 : ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISREG(st.st_mode) && is_input(st)) {
        *why = target + ": is an input file, not overwritten";
        return false;
    }
    if (fd_number >= 0 || through_proc || (exists && !S_ISREG(st.st_mode)))
        return open_direct(path_, fd_number, why);
    if (exists) {
        replaces_ = true;
        old_uid_ = st.st_uid;
        old_gid_ = st.st_gid;
        old_mode_ = st.st_mode & 07777;
    }
    // One that replaces a file is named beside it and renamed, at once here;
    // passed on, it stays unnamed until then, so that nothing of it is left
    // if either process is killed.
    const bool may_be_unnamed = !exists || placing.hand_on;
    if (const int fd = may_be_unnamed ? unnamed::open_in(link_rule::folder_of(path_)) : -1; fd >= 0) {
        f_ = ::fdopen(fd, "wb");
        unnamed_ = f_ != nullptr;
        if (f_) return true;
        *why = reason(target, errno);
        ::close(fd);
        return false;
    }
    // Where no unnamed file can be made, a named one is, or says why not.
    temp_ = temp_template(path_);
    // A file that replaces another is private until it has the old one's
    // mode; a new one is made as any new file would be.
    const int fd = tmpguard::create_guarded(&temp_, 0, exists ? 0600 : 0666);
    if (fd < 0) {
        const int err = errno;
        // The folder refuses, not the file that may be writable in it.
        const bool folder = err == EACCES || err == EPERM || err == EROFS;
        *why = reason(folder ? link_rule::folder_of(path_) : target, err);
        last_failure.of_folder = folder;
        temp_.clear();
        return false;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        *why = reason(target, errno);
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

bool Output::open_direct(const std::string& path, int fd_number, std::string* why) {
    direct_ = true;
    // Not blocking: a FIFO without a reader fails at once with ENXIO.
    const int fd = fd_number >= 0
                       ? ::fcntl(fd_number, F_DUPFD_CLOEXEC, 3)
                       : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            *why = target_ + ": no reader";
        else
            *why = reason(target_, err);
        return false;
    }
    // Writes wait for a slow reader or device.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fd_number < 0 && fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        *why = reason(target_, errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool Output::write(const void* data, std::size_t n) {
    if (!f_ || error_) return false;
    if (n > 0 && std::fwrite(data, 1, n, f_) != n) {
        error_ = errno ? errno : EIO;
        gone_reader(f_, error_);
        return false;
    }
    return true;
}

bool Output::commit(std::string* why) {
    const std::string name = this->name();
    if (!f_) {
        *why = name + ": not open";
        return false;
    }
    int err = error_;
    if (std::fflush(f_) != 0 && !err) err = errno;
    gone_reader(f_, err);
    if (f_ == stdout) {
        f_ = nullptr;
        if (err) *why = reason(name, err);
        return err == 0;
    }
    const int fd = ::fileno(f_);
    // An unnamed file is linked in through a descriptor of its own.
    const int kept = unnamed_ && !err ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
    if (unnamed_ && !err && kept < 0) err = errno;
    unnamed_ = false;
    if (!err && replaces_) {
        // As sed -i: the owner and group where allowed, then the mode (a
        // change of owner clears the set-id bits).
        if (::fchown(fd, old_uid_, old_gid_) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old_gid_);
        if (::fchmod(fd, old_mode_) != 0) err = errno;
#ifdef __linux__
        // ext4 writes out a file that replaces another in the rename, so
        // that a crash leaves one or the other whole; started here, that
        // work is done by the process that wrote the file, not by the one
        // that renames it (in a parallel run, one for every worker).
        if (!err) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    if (std::fclose(f_) != 0 && !err) err = errno;
    f_ = nullptr;
    if (err) {
        *why = reason(name, err);
        if (kept >= 0) ::close(kept);
        abandon();
        return false;
    }
    if (direct_) return true;
    const Closed c{std::move(temp_), kept, path_, name, replaces_};
    temp_.clear();
    if (!placing.hand_on) return put_in_place(c, why);
    if (placing.hand_on(c, why)) return true;
    drop(c);
    return false;
}

void note_failure(int err) { record_failure(err); }

void on_disk_full(void (*action)()) { placing.on_disk_full = action; }

bool failure_ends_run() {
    switch (last_failure.err) {
        case ENOSPC: case EDQUOT: case EIO: case EROFS: case EFBIG:
        case EMFILE: case ENFILE: case ENOMEM:
            return true;
        default:
            return last_failure.of_folder;
    }
}

bool put_in_place(const Closed& c, std::string* why) {
    last_failure = {};
    if (c.fd < 0 && c.temp.empty()) {  // an unnamed output whose descriptor was lost
        *why = reason(c.name, EBADF);
        return false;
    }
    if (c.fd >= 0) {
        const int err = unnamed::link_at(c.fd, c.path, c.replaces);
        ::close(c.fd);
        if (err != 0) *why = reason(c.name, err);
        return err == 0;
    }
    if (::rename(c.temp.c_str(), c.path.c_str()) != 0) {
        *why = reason(c.name, errno);
        tmpguard::release(c.temp, true);
        return false;
    }
    tmpguard::release(c.temp, false);
    return true;
}

void drop(const Closed& c) {
    if (c.fd >= 0) ::close(c.fd);
    else tmpguard::release(c.temp, true);
}

void hand_closed_outputs_to(HandOn hand_on) { placing.hand_on = hand_on; }

void Output::abandon() {
    if (f_ && f_ != stdout) std::fclose(f_);
    if (f_ == stdout) std::fflush(stdout);
    f_ = nullptr;
    unnamed_ = false;  // closed with f_: nothing stays of it
    if (!temp_.empty()) tmpguard::release(temp_, true);
    temp_.clear();
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folder(const std::string& path, std::string* why) {
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat ls;
    std::string rule;
    if (::lstat(bare.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode) && !link_rule::may_follow(bare, &rule)) {
        *why = path + ": " + rule;
        return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    int err = errno;
    if (err == EEXIST) {
        if (is_folder(path)) return true;
        err = ENOTDIR;  // a file of that name is in the way
    }
    *why = reason(path, err);
    return false;
}


long long file_size(std::FILE* f) {
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace outfile
