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

Source source{.buf = program_buffer};

// A caller's refill: its bytes into the window, or the end, or an error.
bool refill_from_caller() {
    const long n = source.refill(source.refill_context, source.buf, Source::buffer_size);
    if (n <= 0) {
        if (n < 0) source.error = n < -1 ? static_cast<int>(-n) : EIO;
        else source.at_end = true;
        return false;
    }
    source.pos = source.buf;
    source.end = source.buf + (static_cast<std::size_t>(n) < Source::buffer_size
                             ? static_cast<std::size_t>(n) : Source::buffer_size);
    return true;
}

bool refill() {
    if (source.at_end || source.error) return false;
    if (source.refill) return refill_from_caller();
    if (!source.f) {
        if (source.mem_left == 0) {
            source.at_end = true;
            return false;
        }
        source.pos = source.mem;
        source.end = source.mem + source.mem_left;
        source.mem += source.mem_left;
        source.mem_left = 0;
        return true;
    }
    errno = 0;
    const std::size_t n = std::fread(source.buf, 1, Source::buffer_size, source.f);
    if (n == 0) {
        if (std::ferror(source.f)) source.error = errno ? errno : EIO;
        else source.at_end = true;
        return false;
    }
    source.pos = source.buf;
    source.end = source.buf + n;
    return true;
}

void open_source(std::FILE* f) {
    source.f = f;
    source.refill = nullptr;
    source.refill_context = nullptr;
    source.mem = nullptr;
    source.mem_left = 0;
    source.pos = source.end = nullptr;
    source.at_end = false;
    source.error = 0;
}

void open_source(const unsigned char* data, std::size_t n) {
    open_source(nullptr);
    source.mem = data;
    source.mem_left = n;
}

void open_source(Refill refill, void* context) {
    open_source(nullptr);
    source.refill = refill;
    source.refill_context = context;
}

int read_error() { return source.error; }

void fresh_reader_state(ReaderState& state, unsigned char* buffer) {
    state = ReaderState{};
    state.source.buf = buffer;
}

void swap_reader_state(ReaderState& other) {
    settle_slots();  // the slots swapped out are complete
    std::swap(source, other.source);
    std::swap(a, other.line);
    std::swap(comand, other.command);
    std::swap(arg, other.slots);
    std::swap(n_arg, other.count);
    forget_field_numbers();
    forget_pair_layout();
}

}  // namespace pv
