// A display connection that goes away (X server killed, SSH forwarding
// dropped, session ended) without taking the run with it: Xlib's I/O-error
// handling, which would exit the process, is taken over. Relies on the
// libX11 that SDL uses; limits: X11 only, one window connection kept.
#pragma once

namespace win::xio {

// On the main thread, before the opener's thread exists.
void note_main_thread();

// On the opener's thread before SDL starts: Xlib's I/O errors come here.
// On the opener's thread a loss parks it (opener::park); on the main
// thread the window's connection leaves the call into SDL (leave_sdl) and
// the run goes on headless, any other ends the run (end_after_loss).
void take_io_errors();

// The window's connection, once it is made.
void keep(void* display);

// True once a connection has been lost.
bool lost();

}  // namespace win::xio
