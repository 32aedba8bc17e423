// Descriptors closed by a thread of their own, for closes that can wait on
// the disk. Relies on std::thread; limits: the thread is never joined (the
// process ends by exit, which closes what is still queued).
#pragma once

namespace closer {

// Closes fd, soon, away from the calling thread; at once when the thread
// cannot start or is already behind by many.
void close_later(int fd);

}  // namespace closer
