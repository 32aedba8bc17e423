// Sixel through chafa at a cell geometry that makes its canvas exactly the image (undithered, indexed: nothing resampled);
// kitty and iTerm2 as a palette PNG of the exact pixels, as chafa would resample them to the terminal's cells and send
// raw RGBA. Relies on chafa (loaded at run time) and libpng; limits: the eight screen colours.
#include "term/pixels.h"

#include <cstdio>
#include <cstdlib>

#include "png/png_writer.h"
#include "term/chafa_api.h"

namespace term {

namespace {

// The largest divisor of width up to 10: chafa's cell width, so that whole
// cells cover exactly the image.
int cell_width_for(int width) {
    for (int w = 10; w > 1; --w)
        if (width % w == 0) return w;
    return 1;
}

std::vector<std::uint8_t> rgba_of(const present::Pixels& image) {
    std::vector<std::uint8_t> rgba(image.px.size() * 4);
    for (std::size_t i = 0; i < image.px.size(); ++i) {
        const std::uint32_t c = gfx::rgb[image.px[i] & 7];
        rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

}  // namespace

bool sixel_bytes(const present::Pixels& image, std::string* out, std::string* why) {
    const chafa::Api* api = chafa::load(why);
    if (!api) return false;
    // One thread: chafa splits the canvas between its threads, and the bytes
    // then vary with the number of processors (the pixels do not). A picture
    // of this size gains nothing from the thread pool.
    api->set_n_threads(1);
    const int cell_w = cell_width_for(image.width);
    ChafaCanvasConfig* config = api->canvas_config_new();
    api->canvas_config_set_geometry(config, image.width / cell_w, image.height / sixel_band);
    api->canvas_config_set_cell_geometry(config, cell_w, sixel_band);
    api->canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    api->canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_256);
    api->canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaCanvas* canvas = api->canvas_new(config);
    api->canvas_config_unref(config);
    if (!canvas) {
        *why = "chafa: cannot make a sixel canvas";
        return false;
    }
    const std::vector<std::uint8_t> rgba = rgba_of(image);
    api->canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), image.width,
                                image.height, image.width * 4);
    // Only the sixel image's start and end are needed: no cursor or colour
    // sequences of a terminal.
    ChafaTermInfo* info = api->term_info_new();
    api->term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\033P%1;%2;%3q", nullptr);
    api->term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\033\\", nullptr);
    GString* printed = api->canvas_print(canvas, info);
    api->term_info_unref(info);
    api->canvas_unref(canvas);
    if (!printed) {
        *why = "chafa: no sixel output";
        return false;
    }
    out->assign(printed->str, printed->len);
    api->string_free(printed, TRUE);
    return true;
}

bool png_bytes(const present::Pixels& image, std::string* out, std::string* why) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    if (!f) {
        *why = "no memory for the PNG";
        return false;
    }
    const png_writer::Indexed indexed{image.px.data(), image.width, image.height, image.width,
                                gfx::rgb, 8};
    const bool ok = png_writer::write_png(f, indexed, why);
    std::fclose(f);
    if (ok) out->assign(buffer, size);
    std::free(buffer);
    return ok;
}

std::string base64(const std::string& bytes) {
    static const char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += left == 2 ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace term
