// The snapshot's PNG decodes to its image: every width's last byte (an odd
// width leaves half a byte), every scale, at 4 bits a pixel (up to 16
// colours) and at 8 (more), read back by libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "png/png_writer.h"

namespace {

// Each case fills an image with pseudo-random palette indices, has png_writer encode it through a
// temporary file, and decodes the bytes with libpng to RGB. The size, the bit depth and every
// scaled pixel are then compared with the source indices looked up in the same palette.
struct Case {
    int width, height, scale, colours;
};

std::vector<std::uint8_t> png_bytes(const png_writer::Indexed& im, int scale) {
    std::FILE* f = std::tmpfile();
    // ASSERT_NE cannot be used here: its bare return needs a void function, hence the explicit
    // return below.
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::string why;
    EXPECT_TRUE(png_writer::write_png(f, im, &why, scale)) << why;
    // The stream position after the write serves as the file's length, so it must be taken before
    // the rewind.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

TEST(Snapshot, PixelsSurviveEveryWidthAndScale) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> palette(40);
    // No channel carries into the next (index 39 gives 0xD3BCA5), so all 40 colours differ and a
    // wrong index shows. A case may use at most 40 colours.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint32_t>(i * 0x050403u + 0x102030u);
    for (const Case c : {Case{1, 1, 1, 8}, Case{2, 3, 1, 8}, Case{3, 2, 1, 16}, Case{5, 3, 1, 16}, Case{3, 2, 2, 8},
                         Case{5, 2, 3, 16}, Case{7, 1, 5, 2}, Case{640, 4, 1, 8}, Case{5, 3, 3, 17}, Case{4, 2, 1, 40}}) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at scale " +
                                 std::to_string(c.scale) + ", " + std::to_string(c.colours) + " colours";
        const std::ptrdiff_t stride = c.width + 3;  // rows need not be packed in the image
        std::vector<std::uint8_t> px(static_cast<std::size_t>(stride * c.height));
        for (auto& p : px) p = static_cast<std::uint8_t>(random() % static_cast<unsigned>(c.colours));
        const png_writer::Indexed im{px.data(), c.width, c.height, stride, palette.data(), c.colours};
        const std::vector<std::uint8_t> bytes = png_bytes(im, c.scale);
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&read, bytes.data(), bytes.size())) << what << ": " << read.message;
        read.format = PNG_FORMAT_RGB;
        ASSERT_EQ(read.width, static_cast<png_uint_32>(c.width * c.scale)) << what;
        ASSERT_EQ(read.height, static_cast<png_uint_32>(c.height * c.scale)) << what;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(read));
        ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr)) << what << ": " << read.message;
        // Bit depth follows the 8-byte signature, IHDR's length and type, and the 4-byte width and
        // height: offset 24.
        EXPECT_EQ(bytes[24], c.colours <= 16 ? 4 : 8) << what << ": bit depth";
        long wrong = 0;
        for (png_uint_32 y = 0; y < read.height; ++y)
            for (png_uint_32 x = 0; x < read.width; ++x) {
                // Integer division maps a scaled pixel to its source: at scale 3 with stride 8,
                // x=14, y=5 reads px[1 * 8 + 4].
                const std::uint32_t want = palette[px[static_cast<std::size_t>(y / c.scale * stride + x / c.scale)]];
                const std::uint8_t* got = &rgb[(y * read.width + x) * 3];
                wrong += (std::uint32_t{got[0]} << 16 | std::uint32_t{got[1]} << 8 | got[2]) != want;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
}

}  // namespace
