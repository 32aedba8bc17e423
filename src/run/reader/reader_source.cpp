// The command file's bytes for the reader: a stream read in blocks into a
// fixed buffer, or a block of memory. Relies on the standard C stream.
// Text-mode handling (carriage return, Ctrl-Z) is the reader's, not this.
#include "run/reader/reader_source.h"

#include <cerrno>

#include "run/reader/reader.h"

namespace pv {

Source src;

bool refill() {
    if (src.at_end || src.error) return false;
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
    std::size_t n = 0;
    if (src.read_some) {
        int err = 0;
        n = src.read_some(src.f, src.buf, Source::buffer_size, &err);
        if (n == 0) {
            if (err) src.error = err;
            else src.at_end = true;
            return false;
        }
    } else {
        errno = 0;
        n = std::fread(src.buf, 1, Source::buffer_size, src.f);
        if (n == 0) {
            if (std::ferror(src.f)) src.error = errno ? errno : EIO;
            else src.at_end = true;
            return false;
        }
    }
    src.pos = src.buf;
    src.end = src.buf + n;
    return true;
}

void set_read_some(ReadSome read_some) { src.read_some = read_some; }  // declared in reader.h

void open_source(std::FILE* f) {
    src.f = f;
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

int read_error() { return src.error; }

}  // namespace pv
