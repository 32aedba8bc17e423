/*
 * Predicts how many pieces of a command file are page breaks, so that run_plot can supply that
 * many line feeds ahead of the caller's keys. The Result it returns can go to expect_clean_end,
 * which compares status and stderr and requires the end prompt once, at the tail of the output.
 * The signal helpers stand apart and keep no state between calls beyond one constant list.
 */
#include "robust_support.h"

#include "prompts.h"

#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

namespace robust {

const std::string end_prompt = prompts::end;
const std::string page_prompt = prompts::page;

int page_breaks(const std::string& file) {
    int pages = 0;
    std::string piece;
    auto finish = [&] {
        // Cutting at the NUL comes first, so "  /x" counts but "\0/" does not.
        const std::string text = piece.substr(0, piece.find('\0'));
        const std::size_t first = text.find_first_not_of(' ');
        if (first != std::string::npos && text[first] == '/') ++pages;
        piece.clear();
    };
    for (const char c : file) {
        if (c == '\r') continue;
        if (c == '\x1a') break;
        piece.push_back(c);
        // After 79 bytes without a line feed, a following "\n" forms its own piece, which counts
        // nothing.
        if (c == '\n' || piece.size() == 79) finish();
    }
    // Counts a last piece ended by Ctrl-Z or the end of the file, as in "/\x1a".
    if (!piece.empty()) finish();
    return pages;
}

e2e::Result run_plot(const e2e::Sandbox& sb, const std::string& file, const std::string& keys,
                     const std::vector<std::string>& env) {
    sb.write("plot.plt", file);
    return sb.run({"plot.plt"}, std::string(static_cast<std::size_t>(page_breaks(file)), '\n') + keys,
                  env);
}

void expect_clean_end(const e2e::Result& r, const std::string& keys_at_prompt,
                      const std::string& err, int status) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.err, err);
    const std::string tail = end_prompt + keys_at_prompt;
    // Must stop the check here, since a shorter output would make the subtraction below wrap
    // around.
    ASSERT_GE(r.out.size(), tail.size()) << "output: " << r.out.substr(0, 200);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(occurrences(r.out, end_prompt), 1);
}

const std::vector<int>& terminating_signals() {
    static const std::vector<int> all = {
        SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
        SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
        SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX};
    return all;
}

std::string signal_name(int sig) {
    if (sig == SIGRTMIN) return "RTMIN";
    if (sig == SIGRTMAX) return "RTMAX";
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? abbrev : "SIG" + std::to_string(sig);
}

std::vector<std::string> perl_starter(const std::string& code) {
    // The block form of exec bypasses the shell even when @ARGV holds a single word.
    return {"/usr/bin/perl", "-e",
            "use POSIX; $SIG{$_} = 'DEFAULT' for grep !/^(KILL|STOP|__\\w+__)$/, keys %SIG; "
            "sigprocmask(SIG_SETMASK, POSIX::SigSet->new); " + code +
            "; exec {$ARGV[0]} @ARGV or die \"exec: $!\""};
}

int occurrences(const std::string& s, const std::string& text) {
    int n = 0;
    // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

}  // namespace robust
