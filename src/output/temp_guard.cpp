// Removal of a temporary file by the signals that end a run: the guarded
// path is one of the terminating-signal handler's clean-up actions. Relies on
// the signals module and unlink (safe in a handler); limits: one path made
// here of at most PATH_MAX bytes at a time, and the paths passed on.
#include "output/temp_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/signals.h"

namespace tmpguard {

namespace {

struct Guard {
    char live_path[PATH_MAX] = {};  // the file a terminating signal removes
    bool registered = false;        // remove_live is a clean-up action
    // Files other processes made: changed only with the signals held, so
    // the handler never sees one half changed.
    std::vector<std::string> handed_on;
} guard_state;

void remove_live() {
    if (guard_state.live_path[0]) ::unlink(guard_state.live_path);
    for (const std::string& p : guard_state.handed_on) ::unlink(p.c_str());
}

// Called with the signals held back.
void register_once() {
    if (!guard_state.registered) {
        sigs::add_cleanup(remove_live);
        guard_state.registered = true;
    }
}

// Makes path the live one; called with the signals held back.
void set_live(const std::string& path) {
    register_once();
    if (path.size() < sizeof guard_state.live_path) std::memcpy(guard_state.live_path, path.c_str(), path.size() + 1);
    else guard_state.live_path[0] = 0;
}

}  // namespace

void guard(const std::string& path) {
    sigs::hold();
    set_live(path);
    sigs::release();
}

void guard_handed_on(const std::string& path) {
    sigs::hold();
    register_once();
    guard_state.handed_on.push_back(path);
    sigs::release();
}

void set_aside(const std::string& path) {
    sigs::hold();
    register_once();
    if (path == guard_state.live_path) guard_state.live_path[0] = 0;
    guard_state.handed_on.push_back(path);
    sigs::release();
}

void forget_handed_on(std::size_t n) {
    sigs::hold();
    guard_state.handed_on.erase(guard_state.handed_on.begin(), guard_state.handed_on.begin() + static_cast<std::ptrdiff_t>(
                                                                     std::min(n, guard_state.handed_on.size())));
    sigs::release();
}

void forget_parents_files() {
    guard_state.live_path[0] = 0;
    guard_state.handed_on.clear();
}

namespace {

// Fills the six X with random letters and digits; false when the template
// has no such place.
bool fill_template(std::string* t, int suffix_len) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t tail = static_cast<std::size_t>(suffix_len) + 6;
    if (suffix_len < 0 || t->size() < tail || t->compare(t->size() - tail, 6, "XXXXXX") != 0)
        return false;
    unsigned char r[6] = {};
    if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
        static unsigned counter = 0;  // no entropy: still distinct names, O_EXCL decides
        for (unsigned char& b : r) b = static_cast<unsigned char>(::getpid() + ++counter * 7u);
    }
    for (int i = 0; i < 6; ++i) (*t)[t->size() - tail + i] = letters[r[i] % 62];
    return true;
}

// Makes a file under names from the template, one after another while make
// finds the name taken (EEXIST): make's errno, or 0, with *t the last name.
template <class Make>
int under_new_name(std::string* t, int suffix_len, Make make) {
    const std::string pattern = *t;
    int err = EINVAL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *t = pattern;
        if (!fill_template(t, suffix_len)) break;
        err = make(t->c_str());
        if (err != EEXIST) break;
    }
    return err;
}

}  // namespace

int create_guarded(std::string* path_template, int suffix_len, unsigned mode) {
    sigs::hold();
    int fd = -1;
    const int err = under_new_name(path_template, suffix_len, [&](const char* path) {
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
        return fd >= 0 ? 0 : errno;
    });
    if (fd >= 0) set_live(*path_template);
    sigs::release();  // a signal that came meanwhile now removes it
    errno = err;
    return fd;
}

int link_guarded(const std::string& from, std::string* path_template) {
    sigs::hold();
    const int err = under_new_name(path_template, 0, [&](const char* path) {
        return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
    if (err == 0) {
        register_once();
        guard_state.handed_on.push_back(*path_template);
    }
    sigs::release();
    return err;
}

void release(const std::string& path, bool remove) {
    sigs::hold();
    if (remove) ::unlink(path.c_str());
    if (guard_state.live_path[0] && path == guard_state.live_path) guard_state.live_path[0] = 0;
    std::erase(guard_state.handed_on, path);
    sigs::release();
}

}  // namespace tmpguard
