// Removal of a temporary file by the signals that end a run: the guarded
// path is one of the terminating-signal handler's clean-up actions. Relies on
// the signals module and unlink (safe in a handler); limits: one path of at
// most PATH_MAX bytes at a time.
#include "host/temp_guard.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace tmpguard {

namespace {

struct Guard {
    char live_path[PATH_MAX] = {};  // the file a terminating signal removes
    bool registered = false;        // remove_live is a clean-up action
} g;

void remove_live() {
    if (g.live_path[0]) ::unlink(g.live_path);
}

// Makes path the live one; called with the signals held back.
void set_live(const std::string& path) {
    if (!g.registered) {
        sigs::add_cleanup(remove_live);
        g.registered = true;
    }
    if (path.size() < sizeof g.live_path) std::memcpy(g.live_path, path.c_str(), path.size() + 1);
    else g.live_path[0] = 0;
}

}  // namespace

void guard(const std::string& path) {
    sigs::hold();
    set_live(path);
    sigs::release();
}

int create_guarded(std::string* path_template, int suffix_len) {
    sigs::hold();
    const int fd = ::mkstemps(path_template->data(), suffix_len);
    const int err = errno;
    if (fd >= 0) set_live(*path_template);
    sigs::release();  // a signal that came meanwhile now removes it
    errno = err;
    return fd;
}

void release(const std::string& path, bool remove) {
    sigs::hold();
    if (remove) ::unlink(path.c_str());
    if (g.live_path[0] && path == g.live_path) g.live_path[0] = 0;
    sigs::release();
}

}  // namespace tmpguard
