// Stand-in for the DOS printer device PRN: a file or device node opened for
// appending without blocking, or a shell command fed through a pipe. Relies
// on POSIX I/O and posix_spawn. Held open for one hard copy at a time.
#include "host/printer.h"
#include "host/spawn.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/link_rule.h"
#include "host/fd_io.h"
#include "host/process.h"
#include "host/msg.h"

namespace prn {

namespace {

bool fail(const Device& d, const std::string& reason, std::string* why) {
    *why = d.name + ": " + reason;
    return false;
}

bool open_command(Device* d, const char* command, std::string* why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(*d, std::strerror(errno), why);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command), nullptr};
    pid_t pid;
    const std::vector<char*> envp = proc::child_environment();
    const int rc = proc::spawn(&pid, "/bin/sh", &actions, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Only the command holds the read end: once it and its children are
    // gone, a write fails with EPIPE instead of waiting for a reader.
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return fail(*d, std::string("cannot start /bin/sh: ") + std::strerror(rc), why);
    }
    d->fd = fds[1];
    d->pid = pid;
    return true;
}

bool open_path(Device* d, const char* path, bool implicit, std::string* why) {
    // Not blocking: a FIFO without a reader fails at once with ENXIO.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path, implicit ? flags | O_NOFOLLOW : flags, 0666);
    int err = errno;
    struct stat ls;
    // A symlink gives ELOOP, or EACCES with O_CREAT in a sticky directory.
    if (fd < 0 && implicit && (err == ELOOP || err == EACCES) && ::lstat(path, &ls) == 0 &&
        S_ISLNK(ls.st_mode)) {
        // Only the user, the directory's owner or root can replace a link
        // that passed the rule, so the check holds for the open.
        std::string reason;
        if (!link_rule::may_follow(path, &reason)) return fail(*d, reason, why);
        fd = ::open(path, flags, 0666);
        err = errno;
    }
    if (fd < 0) {
        struct stat st;
        if (err == ENXIO && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
            return fail(*d, "no reader", why);
        return fail(*d, std::strerror(err), why);
    }
    // Writes wait for a slow device as a printer's would.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    d->fd = fd;
    return true;
}

}  // namespace

bool open(Device* d, std::string* why) {
    const char* env = std::getenv("PLOTVIEW_PRN");
    const bool implicit = !(env && *env);
    const char* device = implicit ? "PRN" : env;
    *d = Device{};
    d->name = msg::shown(device);
    if (device[0] == '|') return open_command(d, device + 1, why);
    return open_path(d, device, implicit, why);
}

std::string where(const Device& d) {
    if (d.pid >= 0) return "sent to " + d.name;
    // A name without a folder is in the current one: reported so, as a path.
    return "written to " + (d.name.find('/') == std::string::npos ? "./" + d.name : d.name);
}

void write(Device* d, const char* bytes, std::size_t n) {
    int err = 0;
    if (d->fd < 0 || d->err != 0 || fdio::write_all(d->fd, bytes, n, &err, &d->written)) return;
    d->err = err;
    // The pipe keeps what its reader left; with the written count it tells
    // whether the command read anything.
    int left = -1;
    if (err == EPIPE && d->pid >= 0 && ::ioctl(d->fd, FIONREAD, &left) == 0) d->unread = left;
}

bool close(Device* d, std::string* why) {
    int err = d->err;
    if (d->fd >= 0 && ::close(d->fd) != 0 && err == 0 && errno != EINTR) err = errno;
    d->fd = -1;
    if (d->pid < 0) return err == 0 || fail(*d, std::strerror(err), why);
    int status = 0;
    while (::waitpid(d->pid, &status, 0) < 0 && errno == EINTR) {
    }
    d->pid = -1;
    // A command that failed is named by its status rather than by the broken
    // pipe its early exit caused. A broken pipe alone means that no reader
    // was left while the page was still coming: the command (with whatever
    // it started) ended before its input did.
    if (WIFSIGNALED(status))
        return fail(*d, "command killed by signal " + std::to_string(WTERMSIG(status)), why);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return fail(*d, "command exited with status " + std::to_string(WEXITSTATUS(status)), why);
    if (err == EPIPE) {
        const bool read_nothing =
            !d->shared && d->unread >= 0 && static_cast<std::size_t>(d->unread) == d->written;
        return fail(*d, read_nothing ? "command ended without reading its input"
                                     : "command closed its input early", why);
    }
    return err == 0 || fail(*d, std::strerror(err), why);
}

bool send(const char* bytes, std::size_t n, std::string* why) {
    Device d;
    if (!open(&d, why)) return false;
    write(&d, bytes, n);
    return close(&d, why);
}

bool write_fd(int fd, const char* bytes, std::size_t n, std::string* why) {
    int err = 0;
    if (fdio::write_all(fd, bytes, n, &err)) return true;
    *why = std::strerror(err);
    return false;
}

}  // namespace prn
