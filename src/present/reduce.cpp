// The whole-factor enlargement and the line-keeping reduction of the screen.
// Relies on the graphics layer's screen only; limits: blocks are whole source
// pixels, source pixel x in block floor(x * target / source).
#include "present/reduce.h"

#include <algorithm>
#include <cmath>

namespace present {

Pixels scale_up(const gfx::Screen& screen, int factor) {
    Pixels out;
    out.width = gfx::width * factor;
    out.height = gfx::height * factor;
    out.px.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < gfx::height; ++y) {
        std::uint8_t* row = &out.at(0, y * factor);
        for (int x = 0; x < gfx::width; ++x)
            std::fill_n(row + x * factor, factor, screen.px[y][x]);
        for (int k = 1; k < factor; ++k)
            std::copy_n(row, out.width, &out.at(0, y * factor + k));
    }
    return out;
}

std::uint8_t majority(const int count[8]) {
    std::uint8_t best = 0;
    int most = 0;
    for (std::uint8_t c = 1; c < 8; ++c) {
        if (count[c] > most) {
            most = count[c];
            best = c;
        }
    }
    return best;
}

Pixels reduce(const Pixels& src, int width, int height) {
    Pixels out;
    out.width = std::clamp(width, 1, src.width);
    out.height = std::clamp(height, 1, src.height);
    out.px.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    // The block edges: block i covers [edge[i], edge[i + 1]), the source
    // pixels x with floor(x * target / source) == i.
    auto edges = [](int target, int source) {
        std::vector<int> e(static_cast<std::size_t>(target) + 1);
        for (int i = 0; i <= target; ++i)
            e[static_cast<std::size_t>(i)] =
                static_cast<int>((static_cast<long long>(i) * source + target - 1) / target);
        return e;
    };
    const std::vector<int> xs = edges(out.width, src.width);
    const std::vector<int> ys = edges(out.height, src.height);
    for (int j = 0; j < out.height; ++j) {
        for (int i = 0; i < out.width; ++i) {
            int count[8] = {};
            for (int y = ys[static_cast<std::size_t>(j)]; y < ys[static_cast<std::size_t>(j) + 1]; ++y)
                for (int x = xs[static_cast<std::size_t>(i)]; x < xs[static_cast<std::size_t>(i) + 1]; ++x)
                    ++count[src.at(x, y) & 7];
            out.at(i, j) = majority(count);
        }
    }
    return out;
}

Size fit_reduced(int width, int height, double unit_aspect) {
    // Units across per unit down that keep the screen's shape.
    const double across_per_down = static_cast<double>(gfx::width) / gfx::height / unit_aspect;
    double w = std::min<double>(width, gfx::width);
    double h = std::min<double>(height, gfx::height);
    if (w > h * across_per_down)
        w = h * across_per_down;
    else
        h = w / across_per_down;
    Size s;
    s.width = std::max(1, static_cast<int>(std::floor(w + 1e-9)));
    s.height = std::max(1, static_cast<int>(std::floor(h + 1e-9)));
    return s;
}

}  // namespace present
