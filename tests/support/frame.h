// The page frame's pixels: columns 27 to 573 and rows 17 to 381.
#pragma once

namespace frame {

inline bool on_frame(int x, int y) {
    return ((y == 17 || y == 381) && x >= 27 && x <= 573) ||
           ((x == 27 || x == 573) && y >= 17 && y <= 381);
}

}  // namespace frame
