// Stand-in for the DOS program starter: PATH lookup and posix_spawn (no
// shell), waiting for the child, with a turn for the caller while it runs.
// Relies on POSIX spawn, stat and wait, and Linux pidfds (else a timed wait).
#include "host/process.h"
#include "host/signals.h"
#include "host/spawn.h"
#include "host/timings.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace proc {

namespace {

constexpr int tick_ms = 16;

// The module's state: the environment fixed for children, the child
// waited for.
struct Processes {
    // setenv and unsetenv change environ's array of pointers, never the
    // strings it pointed to, so the fixed copy stays valid.
    std::vector<char*> fixed_env;
    bool env_fixed = false;
    pid_t running = -1;
    int running_pidfd = -1;
} processes;

bool named(const char* entry, const char* name_eq, std::size_t len) {
    return std::strncmp(entry, name_eq, len) == 0;
}

bool is_executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

long long now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A descriptor that becomes readable when the child ends, or -1.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// True when the child has ended within ms: its status is then in *status,
// or *err says why it could not be waited for. Without a pidfd the child is
// looked at every tick_ms.
bool ended_within(pid_t pid, int pidfd, int ms, int* status, int* err) {
    const long long deadline = now_ms() + ms;
    for (;;) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            *err = errno;
            return true;
        }
        const long long left = deadline - now_ms();
        if (left <= 0) return false;
        const int wait_ms = pidfd >= 0 ? static_cast<int>(left) : std::min<int>(tick_ms, static_cast<int>(left));
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, pidfd >= 0 ? 1 : 0, wait_ms);
    }
}

// Ends the child: SIGTERM, then SIGKILL when it has not ended after the
// grace time; the signal that ended it goes in *why.
void stop_child(pid_t pid, int pidfd, int* status, int* err, std::string* why) {
    ::kill(pid, SIGTERM);
    *why = "stopped by SIGTERM";
    if (!ended_within(pid, pidfd, timings::shortened(timings::term_grace_ms), status, err)) {
        ::kill(pid, SIGKILL);
        *why = "stopped by SIGKILL";
        while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Waits for the child, giving tick its turns; stops it when tick says so.
// Returns false when it was stopped, with the signal that ended it in *why;
// *err is set when the child could not be waited for.
bool wait_with_ticks(pid_t pid, bool (*tick)(), int* status, int* err, std::string* why) {
    const int pidfd = open_pidfd(pid);
    processes.running = pid;
    processes.running_pidfd = pidfd;
    bool going = true;
    while (going && !ended_within(pid, pidfd, tick_ms, status, err)) going = tick();
    if (!going) stop_child(pid, pidfd, status, err, why);
    processes.running = -1;
    processes.running_pidfd = -1;
    if (pidfd >= 0) ::close(pidfd);
    return going;
}

}  // namespace

int spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
          char* const argv[], char* const envp[]) {
    // What plotview changed (SIGPIPE ignored, handlers, a blocked mask) is
    // not passed on; what its own starter ignored is.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigemptyset(&none);
    for (int sig = 1; sig < NSIG; ++sig)
        if (!sigs::ignored_at_start(sig)) sigaddset(&defaults, sig);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawn(pid, path, actions, &attr, argv, envp);
    posix_spawnattr_destroy(&attr);
    return rc;
}

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = dirs.find(':', start);
        const std::string dir = dirs.substr(start, stop == std::string::npos ? std::string::npos
                                                                             : stop - start);
        // An empty or relative entry names the current directory, or one
        // below it: whatever folder a plot is viewed in.
        if (!dir.empty() && dir[0] == '/') {
            for (const char* suffix : {"", ".COM", ".EXE"}) {
                const std::string candidate = dir + "/" + name + suffix;
                if (is_executable_file(candidate)) return candidate;
            }
        }
        if (stop == std::string::npos) return std::string();
        start = stop + 1;
    }
}

std::vector<char*> child_environment(const std::vector<const char*>& extra) {
    std::vector<char*> envp;
    for (char** e = processes.env_fixed ? processes.fixed_env.data() : environ; e && *e; ++e) {
        bool dropped = false;
        for (const char* x : extra) {
            const char* eq = std::strchr(x, '=');
            dropped = dropped || (eq && named(*e, x, static_cast<std::size_t>(eq - x) + 1));
        }
        if (!dropped) envp.push_back(*e);
    }
    for (const char* x : extra) envp.push_back(const_cast<char*>(x));
    envp.push_back(nullptr);
    return envp;
}

void stop_running_child() {
    if (processes.running < 0) return;
    int status = 0, err = 0;
    std::string why;
    stop_child(processes.running, processes.running_pidfd, &status, &err, &why);
    processes.running = -1;
}

void fix_child_environment() {
    if (processes.env_fixed) return;
    processes.fixed_env = child_environment();
    processes.env_fixed = true;
}

int run_and_wait(const std::string& path, const char* argv0, const Child& child,
                 std::string* why) {
    std::vector<char*> envp = child_environment(child.extra_env);
    char* argv[] = {const_cast<char*>(argv0), nullptr};

    // dup2 onto itself clears close-on-exec for the child alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (child.pass_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, child.pass_fd, child.pass_fd);
    if (child.stdin_from_null)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    const int rc = spawn(&pid, path.c_str(), &actions, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *why = std::string("cannot start: ") + std::strerror(rc);
        return -1;
    }
    int status = 0;
    int err = 0;
    if (child.tick) {
        if (!wait_with_ticks(pid, child.tick, &status, &err, why)) return stopped;
    } else {
        while (::waitpid(pid, &status, 0) < 0 && (err = errno) == EINTR) err = 0;
    }
    if (err) {
        *why = std::string("cannot wait: ") + std::strerror(err);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        *why = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace proc
