// The program's fixed waits (a message shown in the window, the window's
// opening limit, the grace a stopped child gets after SIGTERM), and the one
// variable that shortens them all for tests: PLOTVIEW_TIME_DIVISOR, a whole
// number from 1 to 100 that each wait is divided by, read once. Relies on
// the environment only; any other value leaves the waits as they are.
#pragma once

namespace timings {

constexpr int note_ms = 6000;          // a line of standard error at the window's foot
constexpr int opener_limit_ms = 2000;  // a display that takes the connection must answer
constexpr int term_grace_ms = 2000;    // a child asked to end with SIGTERM, before SIGKILL

// ms divided by PLOTVIEW_TIME_DIVISOR, at least 1.
int shortened(int ms);

}  // namespace timings
