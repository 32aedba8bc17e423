// The run driver: chooses and opens the command file, brings up the screen,
// runs every line through the command table and holds the end-of-run prompt.
#pragma once
#include <cstdio>
#include <string>

namespace pv {

int run_main(int argc, char** argv);

// Makes one hard copy of the named file's screen: the screen-copy program,
// then CR and FF to the printer. False, with one line on stderr, when it did
// not reach the printer; on a terminal, one line says where it went.
bool hard_copy(const std::string& name);

// The end-of-run prompt for the named file; returns when "e" is typed.
void end_prompt(const std::string& name);

}  // namespace pv
