// Writes the screen as one indexed image, 4 bits a pixel, Flate-compressed and
// ASCII85-encoded (LanguageLevel 3): a framed 640 x 400 plot takes a few
// kilobytes. The image is unsmoothed so every screen pixel is a sharp square.
#include "ps_page.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace gcopym {

namespace {

// Ink for each screen colour, indexed by colour number: black is left as
// paper, white becomes black ink, the six others print as themselves.
constexpr const char* ink_table =
    "<FFFFFF 0000FF 00FF00 00FFFF FF0000 FF00FF FFFF00 000000>";

// Two pixels a byte, high nibble first; each row starts on a byte.
std::vector<unsigned char> pack_rows(const Screen& s) {
    const std::size_t row_bytes = (static_cast<std::size_t>(s.width) + 1) / 2;
    std::vector<unsigned char> out(row_bytes * static_cast<std::size_t>(s.height), 0);
    for (int y = 0; y < s.height; ++y) {
        unsigned char* row = &out[row_bytes * static_cast<std::size_t>(y)];
        for (int x = 0; x < s.width; ++x)
            row[x / 2] = static_cast<unsigned char>(row[x / 2] | (s.at(x, y) << (x % 2 ? 0 : 4)));
    }
    return out;
}

// ASCII85 in lines of at most 76 characters, ending with "~>". A line never
// starts with '%', so nothing in the data can pass for a structuring comment
// (the decoder skips the space put in front instead).
void append_ascii85(const std::vector<unsigned char>& data, std::string* out) {
    std::size_t column = 0;
    auto put = [&](const char* chars, std::size_t n) {
        if (column + n > 76) {
            out->push_back('\n');
            column = 0;
        }
        if (column == 0 && chars[0] == '%') {
            out->push_back(' ');
            ++column;
        }
        out->append(chars, n);
        column += n;
    };
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - i);
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (k < n ? data[i + k] : 0u);
        if (n == 4 && word == 0) {
            put("z", 1);
            continue;
        }
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<char>('!' + word % 85);
            word /= 85;
        }
        put(group, n + 1);
    }
    put("~>", 2);
    out->push_back('\n');
}

std::string fmt(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

}  // namespace

bool page_job(const Screen& screen, const char* creator, std::string* job, std::string* why) {
    const std::vector<unsigned char> packed = pack_rows(screen);
    uLongf packed_len = compressBound(static_cast<uLong>(packed.size()));
    std::vector<unsigned char> deflated(packed_len);
    if (compress2(deflated.data(), &packed_len, packed.data(), static_cast<uLong>(packed.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        *why = "cannot compress the screen image";
        return false;
    }
    deflated.resize(packed_len);

    // One scale for both directions keeps pixels square; the picture is
    // centred on the page.
    const double w = screen.width, h = screen.height;
    const double scale = std::min((page_width - 2 * page_margin) / w,
                                  (page_height - 2 * page_margin) / h);
    const double x0 = (page_width - w * scale) / 2, y0 = (page_height - h * scale) / 2;

    std::string& s = *job;
    s = "%!PS-Adobe-3.0\n";
    s += std::string("%%Creator: ") + creator + "\n";
    s += "%%Title: plotview screen copy\n";
    s += fmt("%%%%BoundingBox: %.0f %.0f %.0f %.0f\n", std::floor(x0), std::floor(y0),
             std::ceil(x0 + w * scale), std::ceil(y0 + h * scale));
    s += fmt("%%%%HiResBoundingBox: %.3f %.3f %.3f %.3f\n", x0, y0, x0 + w * scale,
             y0 + h * scale);
    s += fmt("%%%%DocumentMedia: A4 %.0f %.0f 0 () ()\n", page_width, page_height);
    s += "%%LanguageLevel: 3\n%%Pages: 1\n%%EndComments\n";
    s += "%%BeginSetup\n";
    s += fmt("<< /PageSize [%.0f %.0f] >> setpagedevice\n", page_width, page_height);
    s += "%%EndSetup\n";
    s += "%%Page: 1 1\nsave\n";
    s += fmt("%.6f %.6f translate %.6f %.6f scale\n", x0, y0, w * scale, h * scale);
    s += std::string("[/Indexed /DeviceRGB 7 ") + ink_table + "] setcolorspace\n";
    s += "/a85 currentfile /ASCII85Decode filter def\n";
    s += fmt("<< /ImageType 1 /Width %.0f /Height %.0f /BitsPerComponent 4 /Decode [0 15]\n", w,
             h);
    s += fmt("   /ImageMatrix [%.0f 0 0 %.0f 0 %.0f] /Interpolate false\n", w, -h, h);
    // The image stops reading at the end of the compressed data; flushfile
    // then reads the ASCII85 text up to its "~>", so that nothing of it is
    // left for the interpreter to run.
    s += "   /DataSource a85 /FlateDecode filter\n>> image\n";
    append_ascii85(deflated, &s);
    s += "a85 flushfile\nrestore\nshowpage\n%%Trailer\n%%EOF\n";
    return true;
}

}  // namespace gcopym
