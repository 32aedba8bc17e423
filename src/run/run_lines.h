// The engine's main loop: every line of the open source through the reader
// and the command table, and the request that stops it (a viewer closed).
// Relies on the reader and the command table only.
#pragma once

namespace pv {

// Runs every line of the open source through the reader and the command
// table, calling tick (when given) after every 65536th line. False when a
// read error ended the file early; true at its end, or once stopped.
bool run_lines(void (*tick)() = nullptr);

// Asks the loop (and a polyline being drawn) to stop after the line being
// drawn; start-up (init_graph) clears the request.
void stop_drawing();
void clear_stop();
bool drawing_stopped();

}  // namespace pv
