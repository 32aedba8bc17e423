// Writes the line-shape drawings of bench/line_shapes.h into a folder, one
// command file (NAME.plt) per shape, about a million lines each, and the
// segments in HP-GL (segments.hpgl) for hp2xx; bench/shapes.sh times them.
// Usage: gen_shapes DIR [LINES]   (LINES per shape, default 1000000)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "line_shapes.h"

namespace {

bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: gen_shapes DIR [LINES]\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const long lines = argc == 3 ? std::atol(argv[2]) : 1000000;
    if (lines < 2) {
        std::fputs("gen_shapes: LINES must be at least 2\n", stderr);
        return 2;
    }
    shapes::Writer writer;
    for (const char* name : shapes::names) {
        std::string plt, hpgl;
        writer.write(name, lines, &plt, &hpgl);
        if (!write_file(dir + "/" + name + ".plt", plt)) return 1;
        if (!hpgl.empty() && !write_file(dir + "/" + name + ".hpgl", hpgl)) return 1;
    }
    return 0;
}
