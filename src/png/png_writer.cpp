// Screen snapshot: a palette PNG, each pixel as an N x N block, written
// with libpng to a private temporary file, a given path or stream. Relies on
// libpng, mkstemps and the temporary-file guard (removed when a signal ends the run).
#include "png/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/msg.h"
#include "output/temp_guard.h"

namespace png_writer {

namespace {

// libpng says nothing itself: its error ends the write through the jump,
// and the reason is given once by the caller, the system's own when a write
// failed ("No space left on device").
struct PngWrite {
    std::FILE* f;
    int err = 0;                   // errno of the failed write or flush
    const char* message = nullptr; // libpng's own reason otherwise
};

extern "C" void png_quiet_error(png_structp png, png_const_charp message) {
    auto* w = static_cast<PngWrite*>(png_get_error_ptr(png));
    if (!w->message) w->message = message;
    png_longjmp(png, 1);
}

extern "C" void png_quiet_warning(png_structp, png_const_charp) {}

extern "C" void png_to_file(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, n, w->f) != n) {
        w->err = errno ? errno : EIO;
        png_error(png, "write error");
    }
}

extern "C" void png_flush_file(png_structp png) {
    auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (std::fflush(w->f) != 0) {
        w->err = errno ? errno : EIO;
        png_error(png, "write error");
    }
}

// One row of n one-byte pixels at 4 bits a pixel, two to a byte with the
// first in the high half; an odd last pixel leaves the low half 0. out may be
// src itself: each byte is written after the two it is made of were read.
// libpng's own packing takes a pixel at a time and cost more than the rest of
// its work on a row.
void pack_row(const std::uint8_t* src, int n, png_byte* out) {
    const int pairs = n / 2;
    for (int i = 0; i < pairs; ++i)
        out[i] = static_cast<png_byte>((src[2 * i] & 15u) << 4 | (src[2 * i + 1] & 15u));
    if (n & 1) out[pairs] = static_cast<png_byte>((src[n - 1] & 15u) << 4);
}

// w lives outside the function that calls setjmp, so that what the
// callbacks store in it holds after the jump.
// Rows are written from row, room for width x scale bytes, unless they can be
// written from the image itself (8 bits a pixel at scale 1).
bool encode(PngWrite& w, const Indexed& im, int scale, png_byte* row, std::string* why) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, png_quiet_error, png_quiet_warning);
    if (!png) {
        *why = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *why = w.err ? std::strerror(w.err)
                     : std::string("PNG encoding failed") + (w.message ? std::string(": ") + w.message : "");
        return false;
    }
    png_set_write_fn(png, &w, png_to_file, png_flush_file);
    // Up to 16 colours take 4 bits a pixel: half the bytes to compress,
    // which is most of a PNG's cost, and a smaller file.
    const bool packed = im.colours <= 16;
    png_set_IHDR(png, info, static_cast<png_uint_32>(im.width * scale),
                 static_cast<png_uint_32>(im.height * scale), packed ? 4 : 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    const int n = im.colours < 256 ? im.colours : 256;
    for (int i = 0; i < n; ++i) {
        palette[i].red = static_cast<png_byte>(im.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(im.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(im.palette[i]);
    }
    png_set_PLTE(png, info, palette, n);
    // Every pixel is an index into the palette by the image's own terms;
    // libpng's check of each one took a tenth of a PNG's time.
    png_set_check_for_invalid_index(png, 0);
    png_write_info(png, info);
    for (int y = 0; y < im.height; ++y) {
        const std::uint8_t* pixels = im.px + y * im.stride;
        if (scale > 1) {  // each pixel a run of scale bytes
            for (int x = 0; x < im.width; ++x)
                std::memset(row + static_cast<std::size_t>(x) * scale, pixels[x], static_cast<std::size_t>(scale));
            pixels = row;
        }
        if (packed) {
            pack_row(pixels, im.width * scale, row);
            pixels = row;
        }
        for (int i = 0; i < scale; ++i) png_write_row(png, pixels);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_stream(std::FILE* f, const Indexed& im, int scale, std::string* why) {
    if (scale < 1 || scale > max_scale) {
        *why = "scale " + std::to_string(scale) + " is not 1 to " + std::to_string(max_scale);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(im.width) * scale);
    PngWrite w{f};
    return encode(w, im, scale, row.data(), why);
}

}  // namespace

bool write_png(std::FILE* f, const Indexed& image, std::string* why, int scale) {
    return write_stream(f, image, scale, why);
}

void remove_temp(const std::string& path) { tmpguard::release(path, true); }

std::string write_temp(const Indexed& image, std::string* why) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/plotview-XXXXXX.png";
    const int fd = tmpguard::create_guarded(&path, 4);
    if (fd < 0) {
        *why = msg::shown(path) + ": " + std::strerror(errno);
        return std::string();
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        *why = std::strerror(errno);
        ::close(fd);
        remove_temp(path);
        return std::string();
    }
    bool ok = write_stream(f, image, 1, why);
    if (std::fclose(f) != 0 && ok) {
        *why = msg::shown(path) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        remove_temp(path);
        return std::string();
    }
    return path;
}

}  // namespace png_writer
