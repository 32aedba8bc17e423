// Reads the screen snapshot PNG with libpng's simplified reader: a regular
// file, opened without waiting, read whole so that I/O errors come with their
// errno; limits: the screen's 640 x 400 only, so nothing large is allocated.
#include "screen_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gcopym {

namespace {

// A 640 x 400 snapshot is a few kilobytes: a file far larger is not read
// whole, and the image must have the screen's size.
constexpr std::size_t max_file_bytes = std::size_t{64} << 20;
constexpr png_uint_32 screen_width = 640, screen_height = 400;

bool read_whole(const char* path, std::vector<unsigned char>* bytes, std::string* why) {
    // Not blocking: a FIFO or device in its place must not hang the copy.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = std::string(path) + ": " + (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        ::close(fd);
        return false;
    }
    unsigned char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            *why = std::string(path) + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        if (bytes->size() + static_cast<std::size_t>(got) > max_file_bytes) {
            *why = std::string(path) + ": larger than 64 MiB, not a screen snapshot";
            ::close(fd);
            return false;
        }
        bytes->insert(bytes->end(), buf, buf + got);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool load_screen(const char* path, Screen* out, std::string* why) {
    std::vector<unsigned char> file;
    if (!read_whole(path, &file, why)) return false;

    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        *why = std::string(path) + ": not a PNG file";
        return false;
    }
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&im, file.data(), file.size())) {
        *why = std::string(path) + ": not a readable PNG image (" + im.message + ")";
        png_image_free(&im);
        return false;
    }
    const std::uint64_t pixels = std::uint64_t{im.width} * im.height;
    if (im.width != screen_width || im.height != screen_height) {
        *why = std::string(path) + ": image of " + std::to_string(im.width) + " x " +
               std::to_string(im.height) + " pixels, not the 640 x 400 screen";
        png_image_free(&im);
        return false;
    }
    im.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(im));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&im, &black, rgb.data(), 0, nullptr)) {
        *why = std::string(path) + ": damaged PNG image (" + im.message + ")";
        png_image_free(&im);
        return false;
    }
    out->width = static_cast<int>(im.width);
    out->height = static_cast<int>(im.height);
    out->px.resize(static_cast<std::size_t>(pixels));
    for (std::size_t i = 0; i < out->px.size(); ++i) {
        const unsigned char* p = &rgb[3 * i];
        out->px[i] = static_cast<std::uint8_t>((p[0] >= 128 ? 4 : 0) | (p[1] >= 128 ? 2 : 0) |
                                               (p[2] >= 128 ? 1 : 0));
    }
    return true;
}

}  // namespace gcopym
