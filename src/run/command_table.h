// The command table: the one place where a command byte is bound to its
// handler.
#pragma once

namespace pv {

using Handler = void (*)();

// The handler of a command byte, or null for a byte that selects nothing.
Handler find_handler(signed char command);

}  // namespace pv
