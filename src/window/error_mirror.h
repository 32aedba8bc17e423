// A desktop program's message area: what plotview writes on
// standard error also reaches an observer (the window's text layer), so
// that a user who started it from a desktop sees it too. Relies on glibc's
// assignable stderr and fopencookie; limits: bytes written to descriptor 2
// directly (the sanitizers, children) reach the terminal only.
#pragma once
#include <cstddef>

namespace win {

// From now on, stderr writes its bytes to descriptor 2 as before and hands
// them to observer as well. Once only.
void mirror_stderr(void (*observer)(const char* bytes, std::size_t n));

}  // namespace win
