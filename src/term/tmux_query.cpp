// The tmux passthrough question: tmux run without a shell, its answer read
// from a pipe within a second, then the child waited for (or killed and
// waited for). Relies on the program starter's PATH search and spawn.
#include "term/tmux_query.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/process.h"
#include "host/spawn.h"
#include "term/terminal_query.h"

namespace term {

namespace {

constexpr int answer_limit_ms = 1000;

// What the child writes until it closes its output (*ended) or the time is up.
std::string read_answer(int fd, bool* ended) {
    std::string out;
    *ended = false;
    const long long deadline = now_ms() + answer_limit_ms;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0 || out.size() > 64) return out;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return out;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *ended = n == 0;
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool tmux_passthrough_off() {
    const std::string path = proc::find_on_path("tmux");
    if (path.empty()) return false;
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string arg0 = "tmux", arg1 = "show", arg2 = "-gv", arg3 = "allow-passthrough";
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
    std::vector<char*> env = proc::child_environment();
    pid_t pid = -1;
    const int started = proc::spawn(&pid, path.c_str(), &actions, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(answer[1]);
    if (started != 0) {
        ::close(answer[0]);
        return false;
    }
    bool ended = false;
    const std::string out = read_answer(answer[0], &ended);
    ::close(answer[0]);
    if (!ended) ::kill(pid, SIGKILL);  // no answer in time
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && (out == "off\n" || out == "off");
}

}  // namespace term
