// A desktop program's message area: what plotview writes on
// standard error also reaches observers (the window's text layer, the text
// below the terminal picture), so that the messages are seen and kept.
// Relies on glibc's assignable stderr and fopencookie; limits: two observers;
// bytes written to descriptor 2 directly (the sanitizers, children) reach the
// terminal only.
#pragma once
#include <cstddef>

namespace errs {

// From now on, stderr writes its bytes to descriptor 2 as before and hands
// them to observer as well (to each one given, once; at most two).
void mirror_stderr(void (*observer)(const char* bytes, std::size_t n));

}  // namespace errs
