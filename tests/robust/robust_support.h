// Helpers of the robustness tests: the prompts' bytes, a model of which
// pieces of a command file are page breaks (each needs a Return key), and
// the check that a run ended cleanly at its end-of-run prompt.
#pragma once
#include <string>
#include <vector>

#include "e2e_support.h"

namespace robust {

extern const std::string end_prompt;
extern const std::string page_prompt;

// Number of lines the reader makes of these bytes whose command is "/":
// carriage returns dropped, Ctrl-Z ends the file, pieces of at most 79 bytes
// ending after a line feed, a NUL ending a piece's text, leading spaces
// skipped.
int page_breaks(const std::string& file);

// Writes the file as plot.plt and runs it with one Return for each page
// break, then the given keys.
e2e::Result run_plot(const e2e::Sandbox& sb, const std::string& file,
                     const std::string& keys = "e",
                     const std::vector<std::string>& env = {});

// The run reached its end-of-run prompt, the keys after it were echoed and
// nothing else followed, the status is as given (2: a hard copy failed) and
// stderr holds exactly err (no sanitizer report).
void expect_clean_end(const e2e::Result& r, const std::string& keys_at_prompt = "e",
                      const std::string& err = "", int status = 0);

// The number of times the text occurs in s.
int occurrences(const std::string& s, const std::string& text);

// Every signal whose default action ends a process and that a program can
// catch: crash signals, timers, job control's INT, QUIT, HUP, TERM, the
// user and real-time signals (SIGPIPE aside: plotview takes EPIPE instead).
const std::vector<int>& terminating_signals();

// A test name for a signal: its abbreviation (RTMIN, RTMAX for those two).
std::string signal_name(int sig);

// A starter (for Sandbox::run) that begins plotview with every signal at its
// default action and none blocked, then runs the given Perl code, which may
// ignore or block signals or change standard descriptors.
std::vector<std::string> perl_starter(const std::string& code = "");

// Two pages of single-pixel lines in the pens' colours.
inline constexpr char two_pages[] =
    "J2\nM100,100\nD2000,1500\nJ5\nM300,900\nD2200,900\n/\nJ7\nM500,200\nD500,1700\n";

}  // namespace robust
