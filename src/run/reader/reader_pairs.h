// What the one-pass reader's two files share: the numbers converted where
// their fields were found and the room a piece needs.
// Internal to the reader (reader.cpp, reader_pairs.cpp).
#pragma once
#include <cstddef>

#include "run/reader/reader.h"

namespace pv {

// Bytes readable from the start of a piece: its 79 bytes, and 16 more, as the
// searches and copies go 16 bytes at a time and may pass the text's end.
constexpr std::ptrdiff_t piece_room = 96;

// The short numbers the one-pass split found at the start of its fields, by
// slot: known, and then the value rounded to a double.
struct FieldNumbers {
    double value[n_slots];
    bool known[n_slots];
};
extern FieldNumbers fields;

}  // namespace pv
