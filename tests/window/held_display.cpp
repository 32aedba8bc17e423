// The held display: a listening socket in /tmp/.X11-unix and one thread that
// accepts and, once asked, copies bytes both ways between each client and
// the real server. Relies on POSIX sockets and poll; limits: local (Unix
// socket) displays only.
#include "held_display.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace xw {

namespace {

int connect_unix(const std::string& path) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) ::close(s);
    return -1;
}

std::string socket_of(const std::string& display) {
    return std::string("/tmp/.X11-unix/X").append(display, 1, std::string::npos);
}

}  // namespace

HeldDisplay::HeldDisplay() {
    for (int n = 600; n < 700 && listen_fd_ < 0; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        const int lf = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lf < 0) continue;
        char pid[16];
        const int len = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool wrote = ::write(lf, pid, static_cast<std::size_t>(len)) == len;
        ::close(lf);
        struct stat st;
        if (!wrote || ::stat(sock.c_str(), &st) == 0) {  // someone else's socket
            ::unlink(lock.c_str());
            continue;
        }
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
            if (s >= 0) ::close(s);
            ::unlink(lock.c_str());
            continue;
        }
        listen_fd_ = s;
        lock_ = lock;
        sock_ = sock;
        // Appended rather than prepended with operator+: g++ 12 reports a
        // -Wrestrict false positive for the insertion at the front.
        display_.assign(1, ':').append(std::to_string(n));
    }
    if (listen_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
    server_ = std::thread([this] { serve(); });
}

HeldDisplay::~HeldDisplay() {
    stop_ = true;
    if (wake_[1] >= 0 && ::write(wake_[1], "x", 1) != 1) std::perror("wake");
    if (server_.joinable()) server_.join();
    for (int fd : {wake_[0], wake_[1], listen_fd_})
        if (fd >= 0) ::close(fd);
    if (listen_fd_ < 0) return;
    ::unlink(sock_.c_str());
    ::unlink(lock_.c_str());
}

void HeldDisplay::forward_to(const std::string& display) {
    target_ = socket_of(display);
    forwarding_ = true;
    if (::write(wake_[1], "x", 1) != 1) std::perror("wake");
}

// Clients and, once forwarding, their server connections; a pair ends
// when either side does.
void HeldDisplay::serve() {
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    while (!stop_) {
        if (forwarding_)
            for (Pair& p : pairs)
                if (p.server < 0) p.server = connect_unix(target_);
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, static_cast<short>(p.server >= 0 ? POLLIN : 0), 0});
            fds.push_back({p.server, POLLIN, 0});  // a negative descriptor is skipped
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            char c[16];
            if (::read(wake_[0], c, sizeof c) < 0) std::perror("wake");
        }
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                pairs.push_back({c, -1});
                ++accepted_;
            }
        }
        // The pairs polled (one accepted just now waits for the next round).
        for (std::size_t i = 0; 2 + 2 * i < fds.size(); ++i) {
            Pair& p = pairs[i];
            bool ended = false;
            for (int side = 0; side < 2; ++side) {
                const pollfd& f = fds[2 + 2 * i + side];
                if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                const ssize_t n = ::read(f.fd, buf, sizeof buf);
                const int to = side == 0 ? p.server : p.client;
                ended = ended || n <= 0 || ::send(to, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n;
            }
            if (ended) {
                ::close(p.client);
                if (p.server >= 0) ::close(p.server);
                p.client = -1;
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (const Pair& p : pairs) {
        ::close(p.client);
        if (p.server >= 0) ::close(p.server);
    }
}

bool wait_stopped(pid_t pid) {
    int st = 0;
    return ::waitpid(pid, &st, WUNTRACED) == pid && WIFSTOPPED(st);
}

namespace {

// A file of /proc as it reads now; empty when its process has gone
// meanwhile (read fails with ESRCH then, which a stream would throw for).
std::string read_proc(const std::string& path) {
    std::string all;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return all;
}

}  // namespace

std::vector<pid_t> session_processes(pid_t sid) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        const std::string name = e->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const std::string stat = read_proc("/proc/" + name + "/stat");
        // pid (comm) state ppid pgrp session ...: the fields after the name.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0, pgrp = 0, session = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) == 4 &&
            session == sid && state != 'Z')
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    ::closedir(proc);
    return found;
}

std::vector<std::string> start_environment(pid_t pid) {
    const std::string all = read_proc("/proc/" + std::to_string(pid) + "/environ");
    std::vector<std::string> env;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        env.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    std::sort(env.begin(), env.end());
    return env;
}

}  // namespace xw
