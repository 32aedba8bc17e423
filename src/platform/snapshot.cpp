// Screen snapshot for the screen-copy program: an 8-bit palette PNG written
// with libpng to a private temporary file. Relies on libpng and mkstemps.
#include "platform/snapshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"

namespace snap {

namespace {

// Encodes the screen to an already open stream for both write_png and write_temp. The caller keeps
// the stream and closes it on success and failure alike; *why is set only when this returns false.
bool write_stream(std::FILE* f, std::string* why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        *why = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, so a failure in any later png_ call
    // ends in this branch. A null info skips the setjmp and is cleaned up here too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *why = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, gfx::width, gfx::height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[8];
    for (int i = 0; i < 8; ++i) {
        // The cast keeps the low 8 bits: 0x12AB34 gives 0x12, then 0xAB from 0x12AB, then 0x34.
        palette[i].red = static_cast<png_byte>(gfx::rgb[i] >> 16);
        palette[i].green = static_cast<png_byte>(gfx::rgb[i] >> 8);
        palette[i].blue = static_cast<png_byte>(gfx::rgb[i]);
    }
    png_set_PLTE(png, info, palette, 8);
    png_write_info(png, info);
    for (int y = 0; y < gfx::height; ++y) png_write_row(png, gfx::screen().px[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const char* path, std::string* why) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_stream(f, why);
    // fclose writes out what stdio still buffers, so a full disk may show only here. It runs first
    // in the test to close the file even after a failed encode, whose reason then stays in *why.
    if (std::fclose(f) != 0 && ok) {
        *why = std::string(path) + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::string write_temp(std::string* why) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/plotview-XXXXXX.png";
    // The 4 is the length of ".png", which follows the X's; mkstemps overwrites them inside path,
    // so path then names the real file.
    const int fd = ::mkstemps(path.data(), 4);  // created with mode 0600
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return std::string();
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        *why = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return std::string();
    }
    bool ok = write_stream(f, why);
    if (std::fclose(f) != 0 && ok) {
        *why = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(path.c_str());
        return std::string();
    }
    return path;
}

}  // namespace snap
