// The convert mode's progress line on a terminal's standard error: files done
// of all, and how far a large file has been read.
// Relies on the C library's stdio; limits: one line, rewritten in place.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace pv::conv {

struct Progress {
    bool on = false;
    std::size_t files = 0, done = 0;
    std::FILE* f = nullptr;  // the file being read, when large
    long long size = 0;
    std::string name;
};
extern Progress progress;
// Files from this size on show how far they have been read.
constexpr long long large_file = 4ll << 20;

void show_progress();
void clear_progress();

}  // namespace pv::conv
