// Output names and formats of the convert mode: the format a name or -T
// gives, and the names made from inputs and page numbers.
// Relies on the standard library only.
#pragma once
#include <string>
#include <vector>

namespace pv::conv {

enum class Kind { png, pdf, ps, svg, sixel };

const char* extension(Kind k);
// The format's name in a message; null for sixel, a picture for a terminal.
const char* format_name(Kind k);
bool kind_named(const std::string& name, Kind* k);
// The name's extension (lower case, without the dot), empty when none.
// The text with A-Z made a-z (names and option values are compared so,
// whatever the locale).
std::string lower_ascii(std::string s);

std::string extension_of(const std::string& path);
// path without its extension: "out.png" gives "out", "dir/x" gives "dir/x".
std::string stem_of(const std::string& path);
std::string base_of(const std::string& path);
// Page n's name when a file gives several pages: out.png gives out-1.png,
// OUT.PNG gives OUT-1.PNG, out (with kind png) gives out-1.png.
std::string numbered(const std::string& target, int n, Kind k);
// Whether name could be the target's or one of its numbered pages' (true
// for some names it never gives, false only for those it never gives).
bool may_give_name(const std::string& target, const std::string& name);
// For each target, whether some name it or its numbered pages give could
// also come from another of the targets (all of one kind and extension).
std::vector<bool> may_share_names(const std::vector<std::string>& targets);

}  // namespace pv::conv
