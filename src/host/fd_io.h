// Small POSIX helpers more than one module needs: the monotonic clock in
// milliseconds, and a write of every byte that goes on after EINTR.
// Relies on clock_gettime and write; limits: blocking descriptors.
#pragma once
#include <cstddef>

namespace fdio {

// Milliseconds of CLOCK_MONOTONIC.
long long now_ms();

// Writes all n bytes to fd, again after EINTR. False at the first other
// failure (its errno in *err when given), or when write writes nothing;
// *written (when given) grows by what was written.
bool write_all(int fd, const char* bytes, std::size_t n, int* err = nullptr,
               std::size_t* written = nullptr);

}  // namespace fdio
