// Terminating signals: a signal that ends the process
// first undoes what plotview changed (terminal, temporary file), then ends it
// by that same signal. Relies on sigaction; limits: four async-safe actions.
#pragma once

namespace sigs {

// Called first thing at start-up. Notes which signals whoever started plotview
// left ignored (they stay ignored, here and in children: nohup, background
// jobs); sets SIGCHLD to its default, since an inherited SIG_IGN makes
// children unwaitable; ignores SIGPIPE, so that a reader that has gone away
// shows as EPIPE; and handles every other signal whose default action ends
// the process: the clean-up actions run, then the process dies by the signal.
void start_up();

// Whether sig was ignored when plotview started (never SIGCHLD).
bool ignored_at_start(int sig);

// Handles SIGPIPE like the other terminating signals (unless it was ignored
// at start): for a mode whose only pipe is its output, where a reader that
// has gone away ends the run at once, and kill -PIPE ends it cleanly.
void end_by_sigpipe();

// Handles sig like the other terminating signals even where it was ignored
// at start: for a child of plotview's own that sig is to stop.
void handle_even_if_ignored(int sig);

// Adds an action for the handler to run before the process dies.
void add_cleanup(void (*action)());

// Runs the clean-up actions (once), for an end that is not by a signal but
// cannot go the usual way either.
void run_cleanups();

// Runs the clean-up actions and ends the process by sig, as if it had come
// from outside (with the default action, whatever sig's disposition is).
[[noreturn]] void die_by(int sig);

// Holds back the terminating signals while what the clean-up actions read is
// being changed; release lets a signal that came meanwhile take effect.
void hold();
void release();

}  // namespace sigs
