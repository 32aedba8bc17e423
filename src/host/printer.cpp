// Stand-in for the DOS printer device PRN: a file or device node opened for
// appending, or a shell command fed through a pipe. Relies on POSIX I/O and
// posix_spawn. Opened for each use and closed at once.
#include "host/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace prn {

namespace {

bool write_all(int fd, const char* bytes, std::size_t n, int* err) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void set_reason(std::string* why, const char* device, const std::string& reason) {
    *why = std::string(device) + ": " + reason;
}

bool send_to_command(const char* device, const char* command, const char* bytes,
                     std::size_t n, std::string* why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        set_reason(why, device, std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command), nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the bytes fit the pipe's buffer the read end stays open here until
    // the command has ended: the write then cannot fail by timing, and bytes
    // left in the pipe show a command that ended without taking its input
    // (such as "|true"). A larger write could wait forever on such a command,
    // so then the read end is closed at once and an early exit shows as a
    // broken pipe.
    const bool count_unread = n <= PIPE_BUF;
    if (!count_unread) ::close(fds[0]);
    if (rc != 0) {
        if (count_unread) ::close(fds[0]);
        ::close(fds[1]);
        set_reason(why, device, std::string("cannot start /bin/sh: ") + std::strerror(rc));
        return false;
    }
    int err = 0;
    bool ok = write_all(fds[1], bytes, n, &err);
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int unread = 0;
    if (count_unread) {
        if (::ioctl(fds[0], FIONREAD, &unread) != 0) unread = 0;
        ::close(fds[0]);
    }
    // A command that failed is named by its status rather than by the broken
    // pipe its early exit caused.
    if (WIFSIGNALED(status)) {
        set_reason(why, device, "command killed by signal " + std::to_string(WTERMSIG(status)));
        ok = false;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        set_reason(why, device,
                   "command exited with status " + std::to_string(WEXITSTATUS(status)));
        ok = false;
    } else if (!ok) {
        set_reason(why, device, std::strerror(err));
    } else if (unread > 0) {
        set_reason(why, device, "command ended without reading its input");
        ok = false;
    }
    return ok;
}

}  // namespace

bool send(const char* bytes, std::size_t n, std::string* why) {
    const char* env = std::getenv("PLOTVIEW_PRN");
    const char* device = (env && *env) ? env : "PRN";
    if (device[0] == '|') return send_to_command(device, device + 1, bytes, n, why);
    const int fd = ::open(device, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_reason(why, device, std::strerror(errno));
        return false;
    }
    int err = 0;
    bool ok = write_all(fd, bytes, n, &err);
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) set_reason(why, device, std::strerror(err));
    return ok;
}

bool send(const char* bytes, std::size_t n) {
    std::string why;
    if (send(bytes, n, &why)) return true;
    std::fprintf(stderr, "plotview: printer %s\n", why.c_str());
    return false;
}

}  // namespace prn
