// The steps of a line whose ends both lie on the screen, in forms that light
// the same pixels: the plain Bresenham walk (the definition), a branch-free
// walk with each minor offset from one multiplication, neighbouring ends and
// lines along a row or a column.
// Only for ends on the 640 x 400 screen; the clipped case is graphics.cpp's.
#pragma once
#include <cstdint>

namespace gfx::steps {

// Minor offset of step i (0 <= i <= major) of a line with the given major
// and minor lengths (0 <= minor <= major, 0 < major < 2^20): i*minor/major
// rounded, halves away from the start, that is
// floor((2*i*minor + major) / (2*major)).
//
// With slope = ceil(2^32 * minor / major) (one division per line), the
// offset is (2^31 + i*slope) >> 32: slope exceeds minor/major by less than
// 2^-32 per step, so i*slope/2^32 exceeds i*minor/major by less than
// i/2^32 < 1/(2*major), while the exact value, a multiple of 1/(2*major),
// lies at least that far below the next whole number. The test suite checks
// every on-screen case.
inline std::uint64_t slope_of(std::uint32_t major, std::uint32_t minor) {
    return ((std::uint64_t{minor} << 32) + major - 1) / major;
}
inline std::uint32_t minor_offset(std::uint64_t slope, std::uint32_t i) {
    return static_cast<std::uint32_t>(((std::uint64_t{1} << 31) + i * slope) >> 32);
}

// Both draw in colour c (0 to 7) into the screen; the ends must be on it.
void plain(int x1, int y1, int x2, int y2, std::uint8_t c);
void fast(int x1, int y1, int x2, int y2, std::uint8_t c);
// The same for ends at most one pixel apart each way, as a curve's short
// steps are: the walk then lights the two ends and nothing else.
void neighbours(int x1, int y1, int x2, int y2, std::uint8_t c);
// The same for a line along a row or a column (x1 == x2 or y1 == y2), as
// axes and ticks are: the walk then lights every pixel between the ends.
void straight(int x1, int y1, int x2, int y2, std::uint8_t c);

}  // namespace gfx::steps
