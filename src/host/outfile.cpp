// Output files written under a temporary name and renamed when complete.
// Relies on mkstemp, rename, fchmod and the temporary-file guard; limits: the
// temporary file lies in the target's folder, so the rename never crosses
// file systems.
#include "host/outfile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"
#include "host/temp_guard.h"

namespace outfile {

namespace {

std::string reason(const std::string& name, int err) { return name + ": " + std::strerror(err); }

// Standard output's reader has gone away: the run ends at once and quietly,
// by SIGPIPE, also when SIGPIPE was ignored at start.
void gone_reader(std::FILE* f, int err) {
    if (f == stdout && err == EPIPE) sigs::die_by(SIGPIPE);
}

}  // namespace

Output::~Output() { abandon(); }

bool Output::open(const std::string& target, std::string* why) {
    abandon();
    target_ = target;
    error_ = 0;
    if (target == "-") {
        f_ = stdout;
        return true;
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    temp_ = dir + "." + base + ".part-XXXXXX";
    const int fd = tmpguard::create_guarded(&temp_, 0);
    if (fd < 0) {
        *why = reason(target, errno);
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
    const std::string name = target_ == "-" ? "standard output" : target_;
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
    if (!err) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    }
    if (std::fclose(f_) != 0 && !err) err = errno;
    f_ = nullptr;
    if (!err && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err) {
        *why = reason(name, err);
        abandon();
        return false;
    }
    tmpguard::release(temp_, false);
    temp_.clear();
    return true;
}

void Output::abandon() {
    if (f_ && f_ != stdout) std::fclose(f_);
    if (f_ == stdout) std::fflush(stdout);
    f_ = nullptr;
    if (!temp_.empty()) tmpguard::release(temp_, true);
    temp_.clear();
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folder(const std::string& path, std::string* why) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    int err = errno;
    if (err == EEXIST) {
        if (is_folder(path)) return true;
        err = ENOTDIR;  // a file of that name is in the way
    }
    *why = reason(path, err);
    return false;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

long long file_size(std::FILE* f) {
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace outfile
