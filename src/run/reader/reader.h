// Command line reader: the line buffer, command byte and argument slots, the
// splitting of a line, the two value conversions, and DOS text-mode reading.
// Two layers: the plain procedures (reader_plain.cpp, reader_split.cpp)
// define it; the run reads through the one-pass reader (reader.cpp,
// reader_pairs.cpp for runs of pair lines, reader_deferred.cpp for lines
// that select no handler), which gives the same slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "numeric/extended.h"
#include "screen/plot_point.h"

namespace pv {

constexpr int n_slots = 20;
constexpr int slot_size = 80;
constexpr int line_limit = 79;  // bytes per read, as fgets with a buffer of 80

extern char a[81];
extern signed char comand;
extern char arg[n_slots][slot_size];
extern std::int16_t n_arg;

// The plain split of the line in a (reader_split.cpp, built for the tests
// and benchmarks only): the command byte, then the argument slots and count.
void get_cmd();
std::int16_t get_arg();

// Conversions of a text as atof (64-bit significand) and atol (32-bit wrap,
// then the low 16 bits as a signed number).
Extended real_value_of(const char* text);
std::int16_t int_value_of(const char* text);

// The conversions of slot k: the value with its 64-bit significand (for
// sums that add it unrounded), the same rounded to a double (for a handler
// that stores it), and the integer value.
Extended real_value(int k);
double real_value_double(int k);
inline std::int16_t int_value(int k) { return int_value_of(arg[k]); }

// The value of slot k rounded to a double as the handlers read it: the
// number the one-pass reader converted where it found the field, when the
// field starts with a short number, and otherwise the conversion of the
// slot's text. Equal to real_value_double of the slot in every case.
double field_double(int k);
// Forgets the numbers the one-pass reader converted (the plain split and a
// reset write slots without them).
void forget_field_numbers();
// Forgets the layout of pair lines the one-pass reader keeps (a reset).
void forget_pair_layout();

// Powers of ten exact in a 64-bit significand: 10^27 = 2^27 * 5^27 and
// 5^27 < 2^64.
constexpr int max_exact_pow10 = 27;
Extended pow10_exact(int e);  // 0 <= e <= max_exact_pow10
// Decimals up to which a short number's quotient in double arithmetic equals
// the extended quotient rounded to a double.
constexpr unsigned max_double_decimals = 5;

// Resets the buffer, slots and count to their program-start state.
void reset_reader();

// The command file, read in DOS text mode: carriage returns dropped, Ctrl-Z
// ends the file. Either a stream or a block of memory.
void open_source(std::FILE* f);
void open_source(const unsigned char* data, std::size_t n);

enum class ReadResult { line, end, error };
// The plain layer: reads the next line (at most 79 bytes, stopping after a
// line feed) into a. A line during which a read error occurs is dropped
// (error). get_cmd and get_arg then take it apart.
ReadResult read_line();
// The one-pass layer the run uses: reads the next line and leaves comand,
// the slots and n_arg as read_line, get_cmd and (when argument text remains)
// get_arg would; the line buffer a is not kept. A line whose command byte
// selects no handler sets n_arg at once, but its slots only when they are
// needed: at the next line that selects a handler, or at settle_slots.
ReadResult read_next();
// Writes the slots a line that selects no handler left to write.
void settle_slots();
// Calls look with the slots and their numbers as settle_slots leaves them,
// then puts the reader back as it was, the slots left to write included:
// for a test that looks after every line without changing what is deferred.
void look_at_settled_slots(void (*look)(void* context), void* context);
// Drops the slots left to write (a reset).
void forget_deferred_split();
// Reads a run of the commonest lines: while the next line is the command
// byte cmd, two numbers of at most 7 digits (five of them decimals) with a
// comma between them and the line's end, all within 16 bytes, up to most of
// them, their numbers into xy. The reader is then as read_next leaves it
// after the last one. Returns how many; 0 when the next line has another
// shape (read_next reads it).
int read_pairs(signed char cmd, PlotPoint* xy, int most);
// errno of the read error, when read_line returned error.
int read_error();

}  // namespace pv
