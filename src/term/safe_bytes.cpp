// Bytes fit to send to a terminal: well-formed UTF-8 without C1 code points, or
// 7-bit outside UTF-8. Relies on the standard library only; limits: UTF-8 and
// 7-bit, no other multibyte character sets.
#include "term/safe_bytes.h"

#include <algorithm>

namespace term {

namespace {

// The length of the well-formed UTF-8 character at b[i] (a byte above 0x7F),
// and its code point in *cp; 0 when it is not one.
std::size_t utf8_length(std::string_view b, std::size_t i, unsigned* cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned lead = byte(i);
    const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || lead > 0xF4 || i + n > b.size()) return 0;
    unsigned v = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        v = v << 6 | (byte(i + k) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

}  // namespace

std::string terminal_safe(std::string_view bytes, bool utf8, char replacement) {
    const bool all_seven_bit = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
    if (all_seven_bit) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out += bytes[i++];
            continue;
        }
        unsigned cp = 0;
        const std::size_t n = utf8_length(bytes, i, &cp);
        if (utf8 && n > 0 && cp > 0x9F) out.append(bytes.substr(i, n));
        else out += replacement;
        i += n > 0 ? n : 1;
    }
    return out;
}

}  // namespace term
