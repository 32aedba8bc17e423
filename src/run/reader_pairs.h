// What the one-pass reader's two files share: the numbers converted where
// their fields were found, the room a piece needs, and the commonest line.
// Internal to the reader (reader.cpp, reader_pairs.cpp).
#pragma once
#include <cstddef>

#include "run/reader.h"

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

// Takes the line at p (piece_room bytes readable) apart as read_next does,
// when it is of the commonest shape (see read_pairs, of any command byte
// but a space and P); false, with nothing changed, for any other line.
bool take_pair_line(const unsigned char* p);

}  // namespace pv
