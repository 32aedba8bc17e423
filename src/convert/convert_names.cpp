// Output names and formats of the convert mode.
// Relies on the standard library only.
#include "convert/convert_names.h"

#include <algorithm>
#include <numeric>

namespace pv::conv {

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

const char* format_name(Kind k) {
    switch (k) {
        case Kind::png: return "PNG";
        case Kind::pdf: return "PDF";
        case Kind::ps: return "PostScript";
        case Kind::svg: return "SVG";
        default: return nullptr;  // a picture made for a terminal
    }
}

bool kind_named(const std::string& name, Kind* k) {
    for (Kind c : {Kind::png, Kind::pdf, Kind::ps, Kind::svg, Kind::sixel})
        if (name == extension(c) || (c == Kind::sixel && name == "sixel")) {
            *k = c;
            return true;
        }
    return false;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string extension_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower_ascii(path.substr(dot + 1));
}

std::string stem_of(const std::string& path) {
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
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
    const std::string ext =
        stem.size() < target.size() ? target.substr(stem.size()) : std::string(".") + extension(k);
    return stem + "-" + std::to_string(n) + ext;
}

// A target's names are the target itself (its stem followed by ".ext") and
// its pages' names, its stem followed by "-N.ext": all begin with the stem
// followed by "-", the key, but for the target itself.
namespace {

std::string names_key(const std::string& target) { return stem_of(target) + "-"; }

}  // namespace

bool may_give_name(const std::string& target, const std::string& name) {
    return name == target || name.starts_with(names_key(target));
}

// No extension holds a dot or a dash; so the names of two targets can meet
// only when one's key begins the other's. Sorted, the keys one key begins
// follow it.
std::vector<bool> may_share_names(const std::vector<std::string>& targets) {
    std::vector<std::string> keys;
    for (const std::string& t : targets) keys.push_back(names_key(t));
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<bool> shared(keys.size(), false);
    for (std::size_t p = 0; p < order.size(); ++p) {
        const std::string& key = keys[order[p]];
        for (std::size_t q = p + 1; q < order.size() && keys[order[q]].compare(0, key.size(), key) == 0; ++q)
            shared[order[p]] = shared[order[q]] = true;
    }
    return shared;
}

}  // namespace pv::conv
