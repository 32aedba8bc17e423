// The command file's bytes for the reader: a stream read in blocks into a
// fixed buffer, or a block of memory. Relies on the standard C stream.
// Text-mode handling (carriage return, Ctrl-Z) is the reader's, not this.
#include "run/reader/reader_source.h"

#include <cerrno>
#include <utility>

#include "run/reader/reader.h"

namespace pv {

namespace {
unsigned char program_buffer[Source::buffer_size];
}  // namespace

Source src{.buf = program_buffer};

// A caller's refill: its bytes into the window, or the end, or an error.
bool refill_from_caller() {
    const long n = src.refill(src.refill_context, src.buf, Source::buffer_size);
    if (n <= 0) {
        if (n < 0) src.error = EIO;
        else src.at_end = true;
        return false;
    }
    src.pos = src.buf;
    src.end = src.buf + (static_cast<std::size_t>(n) < Source::buffer_size
                             ? static_cast<std::size_t>(n) : Source::buffer_size);
    return true;
}

bool refill() {
    if (src.at_end || src.error) return false;
    if (src.refill) return refill_from_caller();
    if (!src.f) {
        if (src.mem_left == 0) {
            src.at_end = true;
            return false;
        }
        src.pos = src.mem;
        src.end = src.mem + src.mem_left;
        src.mem += src.mem_left;
        src.mem_left = 0;
        return true;
    }
    errno = 0;
    const std::size_t n = std::fread(src.buf, 1, Source::buffer_size, src.f);
    if (n == 0) {
        if (std::ferror(src.f)) src.error = errno ? errno : EIO;
        else src.at_end = true;
        return false;
    }
    src.pos = src.buf;
    src.end = src.buf + n;
    return true;
}

void open_source(std::FILE* f) {
    src.f = f;
    src.refill = nullptr;
    src.refill_context = nullptr;
    src.mem = nullptr;
    src.mem_left = 0;
    src.pos = src.end = nullptr;
    src.at_end = false;
    src.error = 0;
}

void open_source(const unsigned char* data, std::size_t n) {
    open_source(nullptr);
    src.mem = data;
    src.mem_left = n;
}

void open_source(Refill refill, void* context) {
    open_source(nullptr);
    src.refill = refill;
    src.refill_context = context;
}

int read_error() { return src.error; }

void fresh_reader_state(ReaderState& state, unsigned char* buffer) {
    state = ReaderState{};
    state.source.buf = buffer;
}

void swap_reader_state(ReaderState& other) {
    settle_slots();  // the slots swapped out are complete
    std::swap(src, other.source);
    std::swap(a, other.line);
    std::swap(comand, other.command);
    std::swap(arg, other.slots);
    std::swap(n_arg, other.count);
    forget_field_numbers();
    forget_pair_layout();
}

}  // namespace pv
