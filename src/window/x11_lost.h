// A display connection that goes away (X server killed, SSH forwarding
// dropped, session ended) without taking the run with it: Xlib's I/O-error
// handling, which would exit the process, is taken over. Relies on the
// libX11 that SDL uses (1.7 or later keeps a connection's loss from
// exiting); limits: X11 only, one window connection kept.
#pragma once

namespace win::xio {

// On the main thread, before the opener's thread exists.
void note_main_thread();

// On the opener's thread before SDL starts: Xlib's I/O errors come here.
// A loss on a connection not kept (below) parks the opener's thread when
// it happens there, and ends the run through end_after_loss on the main
// thread.
void take_io_errors();

// The window's connection: its loss returns to whoever called Xlib, which
// fails every later call at once. False when libX11 cannot do that.
bool keep(void* display);

// True once a connection has been lost.
bool lost();

}  // namespace win::xio
