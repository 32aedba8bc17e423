// Text from the environment (a device name, TMPDIR) made fit for a one-line
// message: control bytes, DEL and backslash become C escapes. Relies on
// nothing; other bytes, UTF-8 included, pass unchanged.
#pragma once
#include <string>
#include <string_view>

namespace msg {

inline std::string shown(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Text as one word the shell takes back unchanged: as it is when it holds
// only characters no shell treats specially, in single quotes otherwise, and
// in $'...' with C escapes when it holds control bytes (so that the message
// stays on one line).
inline std::string shell_word(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    bool plain = !text.empty() && text[0] != '~', controls = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) controls = true;
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c >= 0x80 || std::string_view("_-./+,:@%=").find(ch) != std::string_view::npos;
        if (!safe) plain = false;
    }
    if (plain) return text;
    std::string out = controls ? "$'" : "'";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!controls) {
            out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            if (ch == '\'' || ch == '\\') out += '\\';
            out += ch;
        }
    }
    return out + "'";
}

}  // namespace msg
