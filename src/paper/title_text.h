// A document's title as each format may hold it: PostScript's DSC comments
// printable ASCII only (so that a name cannot end the comment, and the file
// stays 7-bit clean), PDF's metadata valid UTF-8. Relies on nothing; limits:
// conversions are lossy, one "?" or U+FFFD for each byte that cannot stay.
#pragma once
#include <string>

namespace paper {

// Bytes 0x20 to 0x7E stay; every other byte becomes "?".
std::string dsc_text(const std::string& title);

// Well-formed UTF-8 sequences stay (control characters become "?"); each
// byte of an ill-formed one becomes U+FFFD.
std::string utf8_text(const std::string& title);

}  // namespace paper
