// The console's prompts, byte for byte, as the tests expect to see them.
#pragma once
#include <string>

namespace prompts {

inline const std::string name = "\n  Input File Name : ";
inline const std::string end = "\x1b[2J    Press  <e> for exit  <c> for hard-copy ";
inline const std::string page = "\x1b[2J     Press <ret> key. ";

}  // namespace prompts
