// The command file as a window of bytes, shared by the two reader layers:
// a stream read in blocks of 64 KiB, or a block of memory taken as it is.
// Relies on the standard C stream; the window is refilled only when empty.
#pragma once
#include <cstddef>
#include <cstdio>

namespace pv {

// Reads a stream's next bytes (see set_read_some in reader.h).
using ReadSome = std::size_t (*)(std::FILE* f, unsigned char* buf, std::size_t n, int* err);

struct Source {
    static constexpr std::size_t buffer_size = 1 << 16;
    std::FILE* f = nullptr;
    const unsigned char* mem = nullptr;
    std::size_t mem_left = 0;
    const unsigned char* pos = nullptr;  // next byte of the window
    const unsigned char* end = nullptr;  // end of the window
    bool at_end = false;                 // end of file or Ctrl-Z seen
    int error = 0;                       // errno of a read error
    ReadSome read_some = nullptr;
    unsigned char buf[buffer_size];
};
extern Source src;

// Refills an empty window; false at end of input or on error.
bool refill();


}  // namespace pv
