// The PNG writer: an indexed image (such as the 640 x 400 screen) as a
// palette PNG, 4 bits a pixel up to 16 colours and 8 above, for the hard
// copy's snapshot, the convert mode's pages and the terminal's pictures.
// Relies on libpng; limits: at most 256 colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace png_writer {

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

// Writes the image to an open stream with each pixel as a scale x scale
// block (1 to 16), still with the image's palette. False with a reason on
// failure.
constexpr int max_scale = 16;
bool write_png(std::FILE* f, const Indexed& image, std::string* why, int scale = 1);

}  // namespace png_writer
