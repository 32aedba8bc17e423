// Bytes fit to send to a terminal: nothing it takes for a control it would
// answer. Relies on the standard library only; limits: UTF-8 or 7-bit, no
// other multibyte character sets.
#pragma once
#include <string>
#include <string_view>

namespace term {

// The bytes with every character the terminal could take for a C1 control
// replaced by one `replacement`: in UTF-8, the code points U+0080 to U+009F
// and every byte above 0x7F that is not part of a well-formed character;
// outside UTF-8 (where 0x80 to 0x9F are C1 controls), every character above
// 0x7F, a well-formed UTF-8 one counting as one character. 7-bit bytes pass.
std::string terminal_safe(std::string_view bytes, bool utf8, char replacement);

}  // namespace term
