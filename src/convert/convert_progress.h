// The convert mode's progress line on a terminal's standard error (files done
// of all, and how far a large file has been read) and its messages.
// Relies on the C library's stdio and the signals module; limits: one line, rewritten in place,
// cut to the terminal's width as it is at each update.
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

// Starts the line for files files when on; a signal that ends the run
// clears it too.
void start_progress(bool on, std::size_t files);
void show_progress();
// The line for p, the file read up to byte at, within width columns (the
// name cut short first); never more than 100 %.
std::string progress_text(const Progress& p, long long at, int width);
void clear_progress();

// One "plotview: LINE" on standard error, the progress line cleared first;
// the names in the line may hold control bytes: escaped, it stays one line.
void say(const std::string& line);

}  // namespace pv::conv
