// Stand-in for the console: output to stdout, keys from stdin (a terminal in
// raw mode, or the bytes of a pipe or file; /dev/tty put in its place when
// stdin holds the command file) and from an optional second source such as a
// window. Relies on POSIX termios, poll and signals.
#include "host/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace con {

namespace {

// The console's state. The signal handlers read it too: raw_active and the
// two termios records are set before the handlers are installed.
struct Console {
    bool keys_from_tty = false;  // keys come from a terminal in raw mode
    bool raw_active = false;     // the terminal is in raw mode now
    bool stdin_done = false;     // standard input has ended; other keys remain
    termios saved_termios{};     // the terminal's own settings
    termios raw_termios{};
    const KeySource* extra_source = nullptr;
    void (*output_observer)(const char*, std::size_t) = nullptr;
    int status_at_end = 0;       // the status of a run that ends well
} st;

void restore_terminal() {
    if (st.raw_active) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &st.saved_termios);
        st.raw_active = false;
    }
}

extern "C" void on_fatal_signal(int sig) {
    // tcsetattr is async-signal-safe; then die by the same signal.
    if (st.raw_active) tcsetattr(STDIN_FILENO, TCSAFLUSH, &st.saved_termios);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Ctrl-Z: the terminal gets its own settings back while plotview is
// stopped, and raw mode returns when it continues.
extern "C" void on_stop_signal(int sig) {
    const int saved_errno = errno;
    const bool was_raw = st.raw_active;
    if (was_raw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &st.saved_termios);
    struct sigaction dfl, mine;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &mine);
    sigset_t unblock, before;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, &before);
    raise(sig);  // stops here until SIGCONT
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(sig, &mine, nullptr);
    if (was_raw) tcsetattr(STDIN_FILENO, TCSADRAIN, &st.raw_termios);
    errno = saved_errno;
}

// One byte from stdin: the byte, or -1 at end of input.
int read_stdin_byte() {
    unsigned char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

int translate(int c) { return (!st.keys_from_tty && c == '\n') ? 13 : c; }

}  // namespace

void write(const char* bytes, std::size_t n) {
    std::fwrite(bytes, 1, n, stdout);
    if (st.output_observer) st.output_observer(bytes, n);
}

void write(const char* text) { write(text, std::strlen(text)); }

std::string read_word() {
    std::fflush(stdout);
    for (;;) {
        std::string line;
        int c;
        while ((c = read_stdin_byte()) >= 0 && c != '\n') line.push_back(static_cast<char>(c));
        const char* blanks = " \t\r\v\f";
        const std::size_t start = line.find_first_not_of(blanks);
        if (start != std::string::npos) {
            const std::size_t stop = line.find_first_of(blanks, start);
            return line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        }
        if (c < 0) return std::string();
    }
}

void keys_from_terminal() {
    int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fd != STDIN_FILENO) {
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
}

bool output_is_terminal() { return isatty(STDOUT_FILENO); }
bool errors_to_terminal() { return isatty(STDERR_FILENO); }

void open_keys() {
    std::signal(SIGPIPE, SIG_IGN);
    st.keys_from_tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &st.saved_termios) == 0;
    if (!st.keys_from_tty) return;
    st.raw_termios = st.saved_termios;
    st.raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    st.raw_termios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    st.raw_termios.c_cc[VMIN] = 1;
    st.raw_termios.c_cc[VTIME] = 0;
    // Signals ignored by whoever started plotview (nohup, a shell without job
    // control) stay ignored.
    auto install = [](int sig, void (*handler)(int), int flags) {
        struct sigaction sa, before;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = handler;
        sa.sa_flags = flags;
        sigemptyset(&sa.sa_mask);
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install(sig, on_fatal_signal, 0);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    std::atexit(restore_terminal);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &st.raw_termios) == 0) st.raw_active = true;
}

void set_key_source(const KeySource* source) { st.extra_source = source; }
bool has_key_source() { return st.extra_source != nullptr; }

void set_output_observer(void (*observer)(const char*, std::size_t)) {
    st.output_observer = observer;
}

int getch() {
    std::fflush(stdout);
    for (;;) {
        if (st.extra_source) {
            bool closed = false;
            const int k = st.extra_source->poll(&closed);
            if (closed) end_run(0);
            if (k >= 0) return k;
        }
        if (!st.extra_source) {
            const int c = read_stdin_byte();
            if (c < 0) end_run(0);
            return translate(c);
        }
        // Wait for either source, waking now and then for the window.
        pollfd fds[2];
        int n = 0;
        if (!st.stdin_done) fds[n++] = {STDIN_FILENO, POLLIN, 0};
        const int extra_fd = st.extra_source->fd ? st.extra_source->fd() : -1;
        if (extra_fd >= 0) fds[n++] = {extra_fd, POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(n), 16) > 0 && !st.stdin_done &&
            (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const int c = read_stdin_byte();
            if (c >= 0) return translate(c);
            st.stdin_done = true;  // the window's keys remain
        }
    }
}

int getche() {
    const int k = getch();
    const char c = static_cast<char>(k);
    write(&c, 1);
    return k;
}

void end_run(int status) {
    if (isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    std::fflush(stdout);
    restore_terminal();
    std::exit(status != 0 ? status : st.status_at_end);
}

void set_status_at_end(int status) { st.status_at_end = status; }

}  // namespace con
