// Stand-in for the DOS program starter: PATH lookup and posix_spawn (no
// shell), waiting for the child. Relies on POSIX spawn, stat and wait.
#include "host/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace proc {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = dirs.find(':', start);
        std::string dir = dirs.substr(start, stop == std::string::npos ? std::string::npos
                                                                       : stop - start);
        if (dir.empty()) dir.push_back('.');
        for (const char* suffix : {"", ".COM", ".EXE"}) {
            const std::string candidate = dir + "/" + name + suffix;
            if (is_executable_file(candidate)) return candidate;
        }
        if (stop == std::string::npos) return std::string();
        start = stop + 1;
    }
}

int run_and_wait(const std::string& path, const char* argv0,
                 std::initializer_list<const char*> extra_env, int pass_fd, std::string* why) {
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const char* x : extra_env) {
            const char* eq = std::strchr(x, '=');
            const std::size_t key_len = eq ? static_cast<std::size_t>(eq - x) + 1 : 0;
            replaced = replaced || (eq && std::strncmp(*e, x, key_len) == 0);
        }
        if (!replaced) envp.push_back(*e);
    }
    for (const char* x : extra_env) envp.push_back(const_cast<char*>(x));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(argv0), nullptr};

    // dup2 onto itself clears close-on-exec for the child alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, pass_fd);
    pid_t pid;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *why = std::string("cannot start: ") + std::strerror(rc);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *why = std::string("cannot wait: ") + std::strerror(errno);
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        *why = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace proc
