// The text screen below the terminal picture: the clear is moved below the
// picture, the text since the last clear is kept. Relies on the standard
// library only.
#include "term/text_below.h"

#include <algorithm>
#include <string_view>

namespace term {

namespace {
constexpr std::string_view clear_text = "\x1b[2J";
constexpr std::size_t kept = 4096;
}  // namespace

std::string row_start(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

std::string TextBelow::pass(const char* bytes, std::size_t n, int first_row, const std::string& stays) {
    const std::string_view in(bytes, n);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = in.find(clear_text, from)) != std::string_view::npos;
         from = at + clear_text.size()) {
        out.append(in.substr(from, at - from));
        out += first_row > 0 ? row_start(first_row) + "\x1b[J" + stays : std::string(clear_text);
        text.clear();
    }
    out.append(in.substr(from));
    text.append(in.substr(from));
    if (text.size() > kept) text.erase(0, text.size() - kept);
    return out;
}

int TextBelow::lines() const { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace term
