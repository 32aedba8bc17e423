// The command file as a window of bytes, shared by the two reader layers:
// a stream or a caller's refill function read in blocks of 64 KiB, or a
// block of memory taken as it is. Relies on the standard C stream; the
// window is refilled only when empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "run/reader/reader.h"

namespace pv {

// Fills buf with up to size bytes; how many, 0 at the end, or negative for
// a read error (minus its errno value where known; -1 is taken as EIO).
using Refill = long (*)(void* context, unsigned char* buf, std::size_t size);

struct Source {
    static constexpr std::size_t buffer_size = 1 << 16;
    std::FILE* f = nullptr;
    Refill refill = nullptr;  // used when set, in place of f
    void* refill_context = nullptr;
    const unsigned char* mem = nullptr;
    std::size_t mem_left = 0;
    const unsigned char* pos = nullptr;  // next byte of the window
    const unsigned char* end = nullptr;  // end of the window
    bool at_end = false;                 // end of file or Ctrl-Z seen
    int error = 0;                       // errno of a read error
    unsigned char* buf;                  // buffer_size bytes for the window
};
extern Source source;

// The reader's state is these globals: the source, the line, the command
// byte and the argument slots. A caller that reads several files in turn
// (the C interface's runs) keeps one of these for each and swaps it in; the
// numbers and layouts the one-pass reader keeps are forgotten at a swap,
// and found again as it reads on.
struct ReaderState {
    Source source;
    char line[81];
    signed char command;
    char slots[n_slots][slot_size];
    std::int16_t count;
};
// A reader as at program start, reading from buffer (buffer_size bytes).
void fresh_reader_state(ReaderState& state, unsigned char* buffer);
void swap_reader_state(ReaderState& other);

// Reads through refill from now on (see open_source).
void open_source(Refill refill, void* context);

// Refills an empty window; false at end of input or on error.
bool refill();

}  // namespace pv
