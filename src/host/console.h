// Stand-in for the console: text output to standard output, keys from the
// terminal (raw mode, restored on every exit) or from a pipe or file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace con {

// Called first thing at start-up: opens /dev/null on any closed standard
// descriptor, and has the exit check standard output (a failed write is
// reported once on stderr and the status becomes 1).
void start_up();

// Output to stdout. When the reader has gone away (EPIPE) the run ends at
// once, quietly, by SIGPIPE.
void write(const char* bytes, std::size_t n);
void write(const char* text);
void flush();

// Reads one line from standard input and returns its first blank-delimited
// word; blank lines before it are skipped. Empty at end of input. At most
// PATH_MAX bytes are read: when they end before the word's line does, or the
// word holds a NUL byte, *refused says so (the word holds what was read);
// else it is empty.
std::string read_word(std::string* refused);

// Keys come from the controlling terminal (/dev/tty) rather than standard
// input, which holds the command file: the terminal is put on descriptor 0
// in its place. Without a controlling terminal there are no keys (standard
// input becomes /dev/null). Call before open_keys.
void keys_from_terminal();

// True when standard output / standard error is a terminal.
bool output_is_terminal();
bool errors_to_terminal();

// Puts the terminal into raw mode (when standard input is one) so that keys
// arrive one at a time; the terminating signals' handler restores it.
void open_keys();

// Whether keys come from a terminal (else from a pipe or file).
bool keys_on_terminal();

// While a child runs the terminal has its own settings, as on Ctrl-Z; raw
// mode returns after.
void lend_terminal();
void take_back_terminal();

// One key without echo / with echo. Return arrives as 13. When the keys run
// out, or the window is closed, the run ends with status 0.
int getch();
int getche();

// Flushes output, restores the terminal and ends the process. On a terminal
// the output ends with a line feed, so that the shell's prompt starts on a
// line of its own.
[[noreturn]] void end_run(int status);

// From now on end_run leaves through _exit once plotview's own streams are
// flushed and the terminal restored, without exit's teardown: a thread left
// inside a library (the window's opener in XOpenDisplay, for a display that
// never answered) would otherwise run on while exit runs that library's
// destructors (libXau's, libxcb's) under it. Nothing of plotview's own needs
// them: its atexit work is done here first.
void end_without_teardown();

// The status end_run(0) gives from now on, wherever the run ends (a failed
// hard copy makes it 2).
void set_status_at_end(int status);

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

// Rewriter of console output (the terminal picture, whose text screen lies
// below it): while set, write hands it the bytes instead of writing them,
// and it writes what it makes of them with write_through.
void set_output_filter(void (*filter)(const char* bytes, std::size_t n));
void write_through(const char* bytes, std::size_t n);

// Keys read from the terminal ahead of the run (typed while the terminal
// was being asked something): getch and read_word take them first, in order.
void give_keys(const char* bytes, std::size_t n);

// While set, the bytes read from standard input pass through sieve before
// they are keys (the terminal's answers to a query, which can come late, are
// taken out): it returns the keys among them, in order, and may hold back
// the start of an answer until more bytes come. ended: input is over. No
// bytes and not ended: time has passed, it gives the keys it releases.
// wait_ms (may be null) says in how many ms it releases what it holds
// (-1: it holds nothing); the console asks it again by then.
void set_key_sieve(std::string (*sieve)(std::string_view bytes, bool ended),
                   long long (*wait_ms)() = nullptr);

// Called by end_run while the terminal is still in raw mode, before it is
// restored (the terminal picture waits there for an answer still due, so
// that the shell never reads it).
void set_exit_wait(void (*wait)());

// Ctrl-Z, in the signal handler: defer (may be null) returns true when it
// stops the process itself a moment later (by SIGTSTP again, the terminal
// picture once its image is ended); continued runs after the process has
// continued. Both must be async-signal-safe.
void set_stop_hooks(bool (*defer)(), void (*continued)());

}  // namespace con
