// Asking the tmux the run is inside whether it passes pictures on to the
// terminal outside. Relies on POSIX spawn, pipes and poll; limits: one
// second for tmux's answer.
#pragma once

namespace term {

// True when `tmux show -gv allow-passthrough` answers off. A tmux without
// the option (before 3.3, which always passed them on), one that cannot be
// run or does not answer in time: false.
bool tmux_passthrough_off();

}  // namespace term
