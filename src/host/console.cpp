// Stand-in for the console: stdout, keys from stdin (raw terminal, pipe, file;
// /dev/tty when stdin holds the command file) and a second source (window).
// Relies on POSIX termios and poll; limits: a name line of PATH_MAX bytes.
#include "host/console.h"

#include "host/key_echo.h"
#include "host/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace con {

namespace {

// The console's state. The signal handlers read raw_active and the two
// termios records; the records are set before raw mode begins.
struct Console {
    bool keys_from_tty = false;  // keys come from a terminal in raw mode
    volatile sig_atomic_t raw_active = false;  // the terminal is in raw mode now
    bool lent = false;           // a child has the terminal's own settings
    bool stdin_done = false;     // standard input has ended; other keys remain
    int write_error = 0;         // the first failed write to stdout
    termios saved_termios{};     // the terminal's own settings
    termios raw_termios{};
    const KeySource* extra_source = nullptr;
    void (*output_observer)(const char*, std::size_t) = nullptr;
    void (*output_filter)(const char*, std::size_t) = nullptr;
    std::string keys_ahead;      // given back by give_keys, not yet read
    std::string (*key_sieve)(std::string_view, bool) = nullptr;
    long long (*sieve_wait)() = nullptr;  // ms until the sieve releases what it holds
    void (*exit_wait)() = nullptr;  // before the terminal is restored at the end
    bool (*stop_defer)() = nullptr;        // Ctrl-Z: true when it stops the process later itself
    void (*stop_continued)() = nullptr;    // after the process has continued
    std::size_t keys_ahead_read = 0;
    int status_at_end = 0;       // the status of a run that ends well
    bool no_teardown = false;    // end through _exit (a thread is inside a library)
    KeyEcho echo;                // the keys a terminal is shown
} console_state;

// At a normal end typed-ahead input is kept for the shell (TCSADRAIN); a
// signal's handler must not wait for output to drain, so it sets at once.
void restore_terminal() {
    if (console_state.raw_active) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &console_state.saved_termios);
        console_state.raw_active = false;
    }
}

void restore_terminal_now() {
    if (console_state.raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &console_state.saved_termios);
}

// Ctrl-Z: the terminal gets its own settings back while plotview is
// stopped, and raw mode returns when it continues. Keys typed ahead are
// kept, for the shell or for plotview after it continues.
extern "C" void on_stop_signal(int sig) {
    const int saved_errno = errno;
    // A picture in the middle of its bytes stops once its image is ended.
    if (console_state.stop_defer && console_state.stop_defer()) return;
    const bool was_raw = console_state.raw_active;
    if (was_raw) tcsetattr(STDIN_FILENO, TCSADRAIN, &console_state.saved_termios);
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
    if (was_raw) tcsetattr(STDIN_FILENO, TCSADRAIN, &console_state.raw_termios);
    if (console_state.stop_continued) console_state.stop_continued();
    errno = saved_errno;
}

// A write to stdout failed. A reader that has gone away ends the run
// quietly, as the signal would; any other error is reported once at exit.
void stdout_failed(int err) {
    std::clearerr(stdout);
    if (err == EPIPE) sigs::die_by(SIGPIPE);
    if (!console_state.write_error) console_state.write_error = err ? err : EIO;
}

void flush_stdout() {
    if (std::fflush(stdout) != 0) stdout_failed(errno);
}

// At exit, as coreutils' close_stdout: output that could not be written is
// reported on stderr, and the status is no longer 0.
void check_stdout() {
    flush_stdout();
    if (console_state.write_error) {
        std::fprintf(stderr, "plotview: write error: %s\n", std::strerror(console_state.write_error));
        std::fflush(stderr);
        _exit(1);
    }
}

// A key given back by give_keys, or -1.
int key_ahead() {
    if (console_state.keys_ahead_read == console_state.keys_ahead.size()) return -1;
    return static_cast<unsigned char>(console_state.keys_ahead[console_state.keys_ahead_read++]);
}

// One read of stdin through the sieve; its keys join keys_ahead. False at
// the end of input once nothing is left.
bool sift_stdin() {
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    const std::string keys =
        n > 0 ? console_state.key_sieve(std::string_view(buf, static_cast<std::size_t>(n)), false)
              : console_state.key_sieve({}, true);
    give_keys(keys.data(), keys.size());
    return n > 0 || !keys.empty();
}

// The keys the sieve releases as time passes (an Escape key alone).
void sift_expired() {
    const std::string keys = console_state.key_sieve({}, false);
    give_keys(keys.data(), keys.size());
}

// No key yet: what the last read brought was held by the sieve.
constexpr int no_key_yet = -2;

// One byte from stdin: the byte, or -1 at end of input. Unless wait, a read
// whose bytes the sieve took all gives no_key_yet.
int read_stdin_byte(bool wait = true) {
    for (;;) {
        if (const int k = key_ahead(); k >= 0) return k;
        if (!console_state.key_sieve) break;
        // What the sieve holds is released when no byte comes in its time.
        if (const long long held = console_state.sieve_wait ? console_state.sieve_wait() : -1; wait && held >= 0) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(held));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                sift_expired();
                continue;
            }
        }
        if (!sift_stdin()) return -1;
        if (!wait && console_state.keys_ahead_read == console_state.keys_ahead.size()) return no_key_yet;
    }
    unsigned char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

int translate(int c) { return (!console_state.keys_from_tty && c == '\n') ? 13 : c; }

}  // namespace

void start_up() {
    // A closed standard descriptor would be taken by the next file opened
    // (the command file as standard input, the snapshot as standard error).
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd) {
            if (null >= 0) ::close(null);
            if (fd != 2) std::fprintf(stderr, "plotview: /dev/null: %s\n", std::strerror(errno));
            _exit(1);
        }
    }
    std::atexit(check_stdout);
}

void write_through(const char* bytes, std::size_t n) {
    if (std::fwrite(bytes, 1, n, stdout) != n) stdout_failed(errno);
}

void write(const char* bytes, std::size_t n) {
    if (console_state.output_filter) console_state.output_filter(bytes, n);
    else write_through(bytes, n);
    if (console_state.output_observer) console_state.output_observer(bytes, n);
}

void write(const char* text) { write(text, std::strlen(text)); }

void flush() { flush_stdout(); }

std::string read_word(std::string* refused) {
    flush_stdout();
    refused->clear();
    std::string word;
    const char* blanks = " \t\r\v\f";
    bool word_ended = false;
    for (std::size_t taken = 0;; ++taken) {
        if (taken == PATH_MAX) {  // a line this long holds no name that can be opened
            *refused = "line longer than " + std::to_string(PATH_MAX) + " bytes";
            return word;
        }
        const int c = read_stdin_byte();
        if (c < 0 || (c == '\n' && !word.empty())) break;
        if (c == '\n' || word_ended) continue;
        if (c != 0 && std::strchr(blanks, c)) {
            word_ended = !word.empty();
            continue;
        }
        word.push_back(static_cast<char>(c));
    }
    // A NUL would cut the name short.
    if (word.find('\0') != std::string::npos) *refused = "name holds a NUL byte";
    return word;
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
bool errors_to_terminal() { return isatty(STDERR_FILENO) == 1; }

void open_keys() {
    sigs::add_cleanup(restore_terminal_now);
    console_state.keys_from_tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &console_state.saved_termios) == 0;
    if (!console_state.keys_from_tty) return;
    console_state.raw_termios = console_state.saved_termios;
    console_state.raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    console_state.raw_termios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    console_state.raw_termios.c_cc[VMIN] = 1;
    console_state.raw_termios.c_cc[VTIME] = 0;
    // A stop ignored by whoever started plotview (a shell without job
    // control) stays ignored.
    struct sigaction sa, before;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        sigaction(SIGTSTP, &sa, nullptr);
    std::atexit(restore_terminal);
    console_state.raw_active = true;  // before the change, so that a signal undoes it
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &console_state.raw_termios) != 0) console_state.raw_active = false;
}

bool keys_on_terminal() { return console_state.keys_from_tty; }

void lend_terminal() {
    if (!console_state.raw_active) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &console_state.saved_termios);
    console_state.raw_active = false;
    console_state.lent = true;
}

void take_back_terminal() {
    if (!console_state.lent) return;
    console_state.lent = false;
    console_state.raw_active = true;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &console_state.raw_termios) != 0) console_state.raw_active = false;
}

void set_key_source(const KeySource* source) { console_state.extra_source = source; }


void set_output_observer(void (*observer)(const char*, std::size_t)) {
    console_state.output_observer = observer;
}

void set_output_filter(void (*filter)(const char*, std::size_t)) { console_state.output_filter = filter; }

void set_key_sieve(std::string (*sieve)(std::string_view, bool), long long (*wait_ms)()) {
    console_state.key_sieve = sieve;
    console_state.sieve_wait = wait_ms;
}

void set_exit_wait(void (*wait)()) { console_state.exit_wait = wait; }

void set_stop_hooks(bool (*defer)(), void (*continued)()) {
    console_state.stop_defer = defer;
    console_state.stop_continued = continued;
}

void give_keys(const char* bytes, std::size_t n) {
    console_state.keys_ahead.erase(0, console_state.keys_ahead_read);
    console_state.keys_ahead_read = 0;
    console_state.keys_ahead.append(bytes, n);
}

int getch() {
    flush_stdout();
    if (const int k = key_ahead(); k >= 0) return translate(k);
    for (;;) {
        if (console_state.key_sieve) {
            sift_expired();
            if (const int k = key_ahead(); k >= 0) return translate(k);
        }
        if (console_state.extra_source) {
            bool closed = false;
            const int k = console_state.extra_source->poll(&closed);
            if (closed) end_run(0);
            if (k >= 0) return k;
        }
        if (!console_state.extra_source) {
            const int c = read_stdin_byte();
            if (c < 0) end_run(0);
            return translate(c);
        }
        // Wait for either source, waking now and then for the window.
        pollfd fds[2];
        int n = 0;
        if (!console_state.stdin_done) fds[n++] = {STDIN_FILENO, POLLIN, 0};
        const int extra_fd = console_state.extra_source->fd ? console_state.extra_source->fd() : -1;
        if (extra_fd >= 0) fds[n++] = {extra_fd, POLLIN, 0};
        if (::poll(fds, static_cast<nfds_t>(n), 16) > 0 && !console_state.stdin_done) {
            // A descriptor that is not open (POLLNVAL) has ended as well.
            if (fds[0].revents & POLLNVAL) {
                console_state.stdin_done = true;
            } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const int c = read_stdin_byte(false);
                if (c >= 0) return translate(c);
                if (c != no_key_yet) console_state.stdin_done = true;  // the window's keys remain
            }
        }
    }
}

// On a terminal only the printable keys are echoed (an arrow key's sequence
// would move the cursor); into a pipe or a file every key is.
int getche() {
    const int k = getch();
    const char c = static_cast<char>(k);
    if (console_state.echo.shown(k) || !isatty(STDOUT_FILENO)) write(&c, 1);
    flush_stdout();  // the key shows before what it starts says anything on stderr
    return k;
}

void end_run(int status) {
    if (isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    flush_stdout();
    if (console_state.exit_wait) console_state.exit_wait();  // in raw mode: nothing it reads is echoed
    restore_terminal();
    const int code = status != 0 ? status : console_state.status_at_end;
    if (console_state.no_teardown) {
        // What exit would do for plotview itself, and nothing for the
        // libraries: check_stdout reports a failed write (and exits 1).
        check_stdout();
        std::fflush(stderr);
        _exit(code);
    }
    std::exit(code);
}

void end_without_teardown() { console_state.no_teardown = true; }

void set_status_at_end(int status) { console_state.status_at_end = status; }

}  // namespace con
