// The run driver: chooses and opens the command file, brings up the screen,
// runs every line through the command table and holds the end-of-run prompt.
#pragma once
#include <cstdio>
#include <string>

namespace pv {

int run_main(int argc, char** argv);

// Makes one hard copy: the screen-copy program, then CR and FF to the
// printer. False, with one line on stderr, when it did not reach the printer.
bool hard_copy();

// The end-of-run prompt for the named file; returns when "e" is typed.
void end_prompt(const std::string& name);

}  // namespace pv
