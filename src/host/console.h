// Stand-in for the console: text output to standard output, keys from the
// terminal (raw mode, restored on every exit) or from a pipe or file.
#pragma once
#include <cstddef>
#include <string>

namespace con {

void write(const char* bytes, std::size_t n);
void write(const char* text);

// Reads one line from standard input and returns its first blank-delimited
// word; blank lines before it are skipped. Empty at end of input.
std::string read_word();

// Puts the terminal into raw mode (when standard input is one) so that keys
// arrive one at a time; installs the handlers that restore it.
void open_keys();

// One key without echo / with echo. Return arrives as 13. When the keys run
// out, or the window is closed, the run ends with status 0.
int getch();
int getche();

// Flushes output, restores the terminal and ends the process.
[[noreturn]] void end_run(int status);

// A key source besides standard input (the window). poll returns a key or
// -1, and true in *closed when the run must end; while it has no key, the
// console waits on fd (when it gives one) and standard input, waking every
// 16 ms to poll again.
struct KeySource {
    int (*poll)(bool* closed);
    int (*fd)();  // a descriptor that becomes readable when input arrives, or -1
};
void set_key_source(const KeySource* source);

// Observer of console output (the window's text layer).
void set_output_observer(void (*observer)(const char* bytes, std::size_t n));

}  // namespace con
