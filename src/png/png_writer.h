// Screen snapshot for the screen-copy program: an indexed image (such as the
// 640 x 400 screen) as a palette PNG, 4 bits a pixel up to 16 colours and 8
// above. Relies on libpng; limits: at most 256 colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace snap {

// The pixels to write: one byte per pixel, an index into the palette of
// 0xRRGGBB colours; row y starts at px + y * stride.
struct Indexed {
    const std::uint8_t* px;
    int width, height;
    std::ptrdiff_t stride;
    const std::uint32_t* palette;
    int colours;
};

// Writes the image to a new private (mode 0600) temporary file and returns
// its path, or an empty string with a reason in *why. Until remove_temp, a
// signal that ends the process removes the file first.
std::string write_temp(const Indexed& image, std::string* why);
void remove_temp(const std::string& path);

// Writes the image to the given path, or to an open stream with each pixel
// as a scale x scale block (1 to 16), still with the image's palette. False
// with a reason on failure.
constexpr int max_scale = 16;
bool write_png(const char* path, const Indexed& image, std::string* why);
bool write_png(std::FILE* f, const Indexed& image, std::string* why, int scale = 1);

}  // namespace snap
