// Running build/plotview as a user would: a temporary folder with the plot
// file, keys fed on standard input, a stand-in copier on PATH that saves each
// snapshot it is given, and the printer device inside the folder.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs plotview with the given arguments (relative to the folder) and
    // keys on stdin. env entries NAME=value are added or override. A starter
    // (a command that ends by running its arguments, such as sh -c 'exec
    // "$0" "$@" <&-') runs plotview in the surroundings it makes.
    Result run(const std::vector<std::string>& args, const std::string& keys,
               const std::vector<std::string>& env = {},
               const std::vector<std::string>& starter = {}) const;
    // Writes the plot as plot.plt and runs it with the keys "c" then "e",
    // returning the snapshot the copier received.
    Image screen_of(const std::string& plot, Result* result = nullptr) const;

    // Snapshots saved by the stand-in copier, in order.
    int shot_count() const;
    Image shot(int i) const;

private:
    std::string dir_;
};

Image read_png(const std::string& path);
// The bytes of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// Count of pixels of the given colour.
int count(const Image& im, std::uint32_t rgb);
// Where part stands in im pixel for pixel: the top left corner of each place.
std::vector<std::pair<int, int>> places_of(const Image& im, const Image& part);

// Starts plotview in the sandbox folder without waiting: standard input
// empty, standard output to out.txt, standard error to the descriptor
// stderr_fd, or to err.txt when it is -1. A starter (a command that ends by
// running its arguments, as for Sandbox::run) runs plotview, with exec, so
// that the process id is still plotview's. The process id, or -1.
pid_t spawn_plotview(const Sandbox& sb, const std::vector<std::string>& args, int stderr_fd = -1,
                     const std::vector<std::string>& starter = {});

// The processes whose parent is pid (the workers of a parallel run).
std::vector<pid_t> children_of(pid_t pid);

// Outputs begun under dir and not complete: temporary files (".part-"), and
// files without a name there that process pid or one of its children holds
// open, each counted once.
std::size_t outputs_begun(const std::string& dir, pid_t pid);

}  // namespace e2e
