// Asking the terminal what it shows: kitty query, CSI 16 t / 14 t, XTSMGRAPHICS,
// and last the device attributes. Relies on raw-mode standard input; limits: waits
// at most the given time, a later answer is only taken out of the keys; an answer
// cut short is held at most 200 ms after its last byte, 1 s in all, 512 bytes.
#pragma once
#include <string>
#include <string_view>

#include "term/term_choice.h"

namespace term {

// The bytes sent: the kitty query first, the device attributes last.
extern const char query_bytes[];

// What the bytes read so far hold: the answers, and in order every byte that
// is not part of one (keys typed meanwhile).
struct Reply {
    Answer answer;
    int cell_w = 0, cell_h = 0;  // CSI 16 t
    int area_w = 0, area_h = 0;  // CSI 14 t
    int graphics_w = 0, graphics_h = 0;  // the largest sixel image, CSI ? 2 ; 1 S
    std::string keys;
    bool complete = false;       // the device attributes have come
};

// Parses what was read. Unless at_end, a possible answer cut short at the
// end is left for more bytes (it is not in keys and *pending says how many
// bytes wait); at_end it counts as keys.
Reply parse_reply(const std::string& bytes, bool at_end, std::size_t* pending);

// Takes the terminal's answers out of the bytes read from it, whenever they
// come and however they are split over reads (a slow link brings one byte a
// read), for the whole run: those asked for, and any other a terminal sends
// unasked (the device attributes' other forms, mode reports). Every other
// byte is a key, in order. The start of a possible answer is held until it
// ends or its time is up; then a lone ESC is the user's Escape key, and
// anything longer the remains of an answer, dropped: never keys.
struct AnswerSieve {
    Reply reply;        // what the answers so far reported (keys: unused)
    std::string held;   // the start of an answer that may still go on
    long long held_since = 0, last_byte = 0;  // fdio::now_ms() of its first and last byte
    bool done = false;  // the device attributes have come
    // The keys among the bytes just read, after those given by expire(now).
    // ended: input is over, what is held is released as by expire. now: the
    // time read (-1: fdio::now_ms()).
    std::string sift(std::string_view bytes, bool ended, long long now = -1);
    // Releases what is held once its time is up (or at once with force):
    // the Escape key when it was a lone ESC, else nothing.
    std::string expire(long long now, bool force = false);
    // The time (fdio::now_ms()) when what is held is released; -1 when nothing is.
    long long due() const;
};

// Sends the query on standard output and reads the answer from standard
// input for at most limit_ms. The keys read meanwhile are in the reply;
// *sieve is left to take out the answers that come later (unless done).
Reply ask_terminal(int limit_ms, AnswerSieve* sieve);

// Writes the bytes to standard output within limit_ms at most, for a signal's clean-up (async-signal-
// safe): standard output is made non-blocking meanwhile, so that a terminal
// whose output is stopped (Ctrl-S) cannot hold the process. True when all
// was written.
bool write_within(const char* p, std::size_t n, int limit_ms);

// How long a terminating signal's clean-up may write.
constexpr int cleanup_write_ms = 500;

// The terminal's size in cells and pixels (0 where it does not say).
struct Size {
    int cols = 0, rows = 0, width = 0, height = 0;
};
Size terminal_size();

}  // namespace term
