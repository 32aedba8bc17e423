// Command line reader: the line buffer, command byte and argument slots, the
// splitting of a line, the two value conversions, and DOS text-mode reading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pv {

constexpr int n_slots = 20;
constexpr int slot_size = 80;
constexpr int line_limit = 79;  // bytes per read, as fgets with a buffer of 80

extern char a[81];
extern signed char comand;
extern char arg[n_slots][slot_size];
extern std::int16_t n_arg;

void get_cmd();
std::int16_t get_arg();

// Conversions of a text as atof (64-bit significand) and atol (32-bit wrap,
// then the low 16 bits as a signed number).
long double real_value_of(const char* text);
std::int16_t int_value_of(const char* text);

// The conversions of slot k.
long double real_value(int k);
inline std::int16_t int_value(int k) { return int_value_of(arg[k]); }

// Resets the buffer, slots and count to their program-start state.
void reset_reader();

// The command file, read in DOS text mode: carriage returns dropped, Ctrl-Z
// ends the file. Either a stream or a block of memory.
void open_source(std::FILE* f);
void open_source(const unsigned char* data, std::size_t n);

enum class ReadResult { line, end, error };
// Reads the next line (at most 79 bytes, stopping after a line feed) into a.
// A line during which a read error occurs is dropped (error).
ReadResult read_line();
// errno of the read error, when read_line returned error.
int read_error();

}  // namespace pv
