// Removal of a temporary file by the signals that end a run: the handler
// removes the file and hands the signal on to the action it had before (the
// terminal's restoring handler, or the default). Relies on sigaction and
// unlink, both safe in a handler; limits: one path of at most PATH_MAX bytes.
#include "host/temp_guard.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>

namespace tmpguard {

namespace {

constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int n_watched = sizeof watched / sizeof watched[0];
struct sigaction before[n_watched];
bool replaced[n_watched];
char live_path[PATH_MAX];

extern "C" void remove_then_pass_on(int sig) {
    if (live_path[0]) ::unlink(live_path);
    for (int i = 0; i < n_watched; ++i)
        if (watched[i] == sig && replaced[i]) sigaction(sig, &before[i], nullptr);
    // Delivered to the earlier action once this handler returns.
    ::raise(sig);
}

sigset_t watched_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : watched) sigaddset(&set, sig);
    return set;
}

void restore_actions() {
    for (int i = 0; i < n_watched; ++i)
        if (replaced[i]) sigaction(watched[i], &before[i], nullptr);
}

}  // namespace

void guard(const std::string& path) {
    if (path.size() >= sizeof live_path) return;
    const sigset_t set = watched_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    if (live_path[0]) restore_actions();
    std::memcpy(live_path, path.c_str(), path.size() + 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_then_pass_on;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < n_watched; ++i) {
        sigaction(watched[i], nullptr, &before[i]);
        replaced[i] = before[i].sa_handler != SIG_IGN;  // an ignored signal stays ignored
        if (replaced[i]) sigaction(watched[i], &sa, nullptr);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

int create_guarded(std::string* path_template, int suffix_len) {
    const sigset_t set = watched_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    const int fd = ::mkstemps(path_template->data(), suffix_len);
    const int err = errno;
    if (fd >= 0) guard(*path_template);
    sigprocmask(SIG_SETMASK, &old, nullptr);  // a signal that came meanwhile now removes it
    errno = err;
    return fd;
}

void release(const std::string& path, bool remove) {
    const sigset_t set = watched_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    if (remove) ::unlink(path.c_str());
    if (live_path[0] && path == live_path) {
        live_path[0] = 0;
        restore_actions();
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace tmpguard
