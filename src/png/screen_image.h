// The screen, or a copy of its pixels, as the PNG writer's image of the eight
// screen colours. Relies on the renderer's screen and palette.
#pragma once
#include <cstdint>

#include "gfx/graphics.h"
#include "png/png_writer.h"

namespace png_writer {

inline Indexed image_of(const std::uint8_t (&px)[gfx::height][gfx::width]) {
    return {&px[0][0], gfx::width, gfx::height, gfx::width, gfx::rgb, 8};
}

inline Indexed screen_image() { return image_of(gfx::screen().px); }

}  // namespace png_writer
