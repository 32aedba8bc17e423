// Output names and formats of the convert mode.
// Relies on the standard library only.
#include "run/convert_names.h"

namespace pv::conv {

// Maps output kinds to file extensions and back, and splits and numbers output paths purely as
// strings, without looking at the disk. Numbering is built on the stem split, so an OUT that has
// an extension keeps its own spelling of it, and one without takes the extension of its kind.
const char* extension(Kind k) {
    switch (k) {
        case Kind::png: return "png";
        case Kind::pdf: return "pdf";
        case Kind::ps: return "ps";
        case Kind::svg: return "svg";
        case Kind::sixel: return "six";
    }
    return "";
}

// Sixel answers to two names, six and sixel. On false *k is left untouched.
bool kind_named(const std::string& name, Kind* k) {
    for (Kind c : {Kind::png, Kind::pdf, Kind::ps, Kind::svg, Kind::sixel})
        if (name == extension(c) || (c == Kind::sixel && name == "sixel")) {
            *k = c;
            return true;
        }
    return false;
}

namespace {

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string extension_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.d/plot" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

std::string stem_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    // A dot that begins the base name starts a hidden file, not an extension: ".png" is its own
    // stem, though extension_of gives "png" for it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path;
    return path.substr(0, dot);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string numbered(const std::string& target, int n, Kind k) {
    const std::string stem = stem_of(target);
    // The stem is shorter than the target just when an extension was cut off: "out.PNG" with 2
    // gives "out-2.PNG", and "out" as PNG gives "out-2.png".
    const std::string ext =
        stem.size() < target.size() ? target.substr(stem.size()) : std::string(".") + extension(k);
    return stem + "-" + std::to_string(n) + ext;
}

}  // namespace pv::conv
