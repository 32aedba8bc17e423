// Screen snapshot for the screen-copy program: an 8-bit palette PNG written
// with libpng to a private temporary file or a given path. Relies on libpng, mkstemps and
// POSIX signals (the file is removed also when a signal ends the run).
#include "host/snapshot.h"

#include "host/shown.h"

#include <limits.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace snap {

namespace {

bool write_stream(std::FILE* f, const Indexed& im, std::string* why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        *why = "cannot start libpng";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *why = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(im.width), static_cast<png_uint_32>(im.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    const int n = im.colours < 256 ? im.colours : 256;
    for (int i = 0; i < n; ++i) {
        palette[i].red = static_cast<png_byte>(im.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(im.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(im.palette[i]);
    }
    png_set_PLTE(png, info, palette, n);
    png_write_info(png, info);
    for (int y = 0; y < im.height; ++y) png_write_row(png, im.px + y * im.stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const char* path, const Indexed& image, std::string* why) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_stream(f, image, why);
    if (std::fclose(f) != 0 && ok) {
        *why = std::string(path) + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

namespace {

// While a snapshot file exists, the signals that end a run first remove it
// and then go on to the action they had before (the terminal's restoring
// handler, or the default), so that no snapshot outlives the run.
constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int n_watched = sizeof watched / sizeof watched[0];
struct sigaction before[n_watched];
bool replaced[n_watched];
char live_path[PATH_MAX];

extern "C" void remove_then_pass_on(int sig) {
    if (live_path[0]) ::unlink(live_path);
    for (int i = 0; i < n_watched; ++i)
        if (watched[i] == sig && replaced[i]) sigaction(sig, &before[i], nullptr);
    // Delivered to the earlier action once this handler returns.
    ::raise(sig);
}

sigset_t watched_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : watched) sigaddset(&set, sig);
    return set;
}

void guard(const std::string& path) {
    if (path.size() >= sizeof live_path) return;
    const sigset_t set = watched_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    std::memcpy(live_path, path.c_str(), path.size() + 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_then_pass_on;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < n_watched; ++i) {
        sigaction(watched[i], nullptr, &before[i]);
        replaced[i] = before[i].sa_handler != SIG_IGN;  // an ignored signal stays ignored
        if (replaced[i]) sigaction(watched[i], &sa, nullptr);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void remove_temp(const std::string& path) {
    const sigset_t set = watched_set();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    ::unlink(path.c_str());
    if (path == live_path) {
        live_path[0] = 0;
        for (int i = 0; i < n_watched; ++i)
            if (replaced[i]) sigaction(watched[i], &before[i], nullptr);
    }
    // A signal that came meanwhile now takes its earlier action.
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::string write_temp(const Indexed& image, std::string* why) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/plotview-XXXXXX.png";
    const int fd = ::mkstemps(path.data(), 4);  // created with mode 0600
    if (fd < 0) {
        *why = msg::shown(path) + ": " + std::strerror(errno);
        return std::string();
    }
    guard(path);
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        *why = std::strerror(errno);
        ::close(fd);
        remove_temp(path);
        return std::string();
    }
    bool ok = write_stream(f, image, why);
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

}  // namespace snap
