// A desktop program's message area: what plotview writes on
// standard error also reaches observers (the window's text layer, the text
// below the terminal picture), so that the messages are seen and kept.
// Relies on glibc's assignable stderr and fopencookie; limits: two observers,
// one filter; bytes written to descriptor 2 directly (the sanitizers,
// children) reach the terminal only, unfiltered.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace errs {

// From now on, stderr writes its bytes to descriptor 2 as before and hands
// them to observer as well (to each one given, once; at most two).
void mirror_stderr(void (*observer)(const char* bytes, std::size_t n));

// From now on, what stderr writes is first made fit by filter (the bytes a
// terminal could take for controls it answers replaced); the observers get
// the same bytes. Null: as written.
void filter_stderr(std::string (*filter)(std::string_view bytes));

}  // namespace errs
