// Terminating signals: one handler, on a stack of its own (a stack overflow
// too is cleaned up), runs the clean-up actions and dies by the same signal.
// Relies on sigaction, sigaltstack, sigprocmask; limits: the main thread's stack.
#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace sigs {

namespace {

// The module's state. The handler reads the actions; they are added before
// any of them has anything to do.
struct Signals {
    sigset_t ignored{};      // ignored when plotview started
    sigset_t terminating{};  // the signals handled here
    sigset_t before_hold{};  // the mask hold replaced
    struct sigaction handler {};  // the one handler, as start_up installed it
    void (*cleanup[8])() = {};
    int n_cleanup = 0;
    volatile sig_atomic_t cleaned = 0;
    // The handler's own stack: a crash by stack overflow has none left.
    alignas(16) char alt_stack[64 * 1024];
} signal_state;

// The signals whose default action ends the process (SIGKILL aside, which
// cannot be caught, and SIGPIPE, which plotview ignores).
template <typename F>
void each_terminating(F f) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1,
                    SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                    SIGIO, SIGSYS})
        f(sig);
#ifdef SIGSTKFLT
    f(SIGSTKFLT);
#endif
#ifdef SIGPWR
    f(SIGPWR);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void clean_up_once() {
    if (signal_state.cleaned) return;
    signal_state.cleaned = 1;
    for (int i = 0; i < signal_state.n_cleanup; ++i) signal_state.cleanup[i]();
}

// Dies by sig with its default action. sig is blocked here (in the handler,
// or by die_by), so raise leaves it pending until it is unblocked; a fault
// that raised it comes back the same way once the handler returns.
void die_now(int sig) {
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void on_terminating_signal(int sig) {
    const int saved_errno = errno;
    clean_up_once();
    die_now(sig);
    errno = saved_errno;
}

}  // namespace

void start_up() {
    sigemptyset(&signal_state.ignored);
    sigemptyset(&signal_state.terminating);
    struct sigaction dfl, now;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGCHLD && sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            sigaddset(&signal_state.ignored, sig);
    sigaction(SIGCHLD, &dfl, nullptr);
    if (!sigismember(&signal_state.ignored, SIGPIPE)) {
        struct sigaction ign = dfl;
        ign.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ign, nullptr);
    }
    each_terminating([](int sig) {
        if (!sigismember(&signal_state.ignored, sig)) sigaddset(&signal_state.terminating, sig);
    });
    stack_t alt;
    std::memset(&alt, 0, sizeof alt);
    alt.ss_sp = signal_state.alt_stack;
    alt.ss_size = sizeof signal_state.alt_stack;
    const bool on_alt = sigaltstack(&alt, nullptr) == 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_terminating_signal;
    sa.sa_flags = on_alt ? SA_ONSTACK : 0;
    sa.sa_mask = signal_state.terminating;  // one clean-up at a time
    sigaddset(&sa.sa_mask, SIGPIPE);
    signal_state.handler = sa;
    each_terminating([&sa](int sig) {
        if (sigismember(&signal_state.terminating, sig)) sigaction(sig, &sa, nullptr);
    });
}

void run_cleanups() {
    hold();
    clean_up_once();
    release();
}

bool ignored_at_start(int sig) { return sigismember(&signal_state.ignored, sig) == 1; }

void end_by_sigpipe() {
    if (ignored_at_start(SIGPIPE)) return;
    sigaddset(&signal_state.terminating, SIGPIPE);
    sigaction(SIGPIPE, &signal_state.handler, nullptr);
}

void handle_even_if_ignored(int sig) {
    sigdelset(&signal_state.ignored, sig);
    sigaddset(&signal_state.terminating, sig);
    sigaddset(&signal_state.handler.sa_mask, sig);
    sigaction(sig, &signal_state.handler, nullptr);
}

void add_cleanup(void (*action)()) {
    for (int i = 0; i < signal_state.n_cleanup; ++i)
        if (signal_state.cleanup[i] == action) return;
    if (signal_state.n_cleanup < static_cast<int>(sizeof signal_state.cleanup / sizeof signal_state.cleanup[0]))
        signal_state.cleanup[signal_state.n_cleanup++] = action;
}

void die_by(int sig) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    clean_up_once();
    die_now(sig);
    _exit(128 + sig);  // not reached: sig was unblocked with its default action
}

void hold() { sigprocmask(SIG_BLOCK, &signal_state.terminating, &signal_state.before_hold); }

void release() { sigprocmask(SIG_SETMASK, &signal_state.before_hold, nullptr); }

}  // namespace sigs
