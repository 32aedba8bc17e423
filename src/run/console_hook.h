// The program's answer to the screen's console hook: start-up messages and
// their key on the console, and the page-break prompt that waits for Return.
// Relies on the console and the presenter hub.
#pragma once
#include "screen/screen.h"

namespace pv {

const ConsoleHook* program_console();

}  // namespace pv
