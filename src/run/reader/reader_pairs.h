// What the one-pass reader's files share: the numbers converted where their
// fields were found, the room a piece needs and the deferred split.
// Internal to the reader (reader.cpp, reader_pairs.cpp, reader_deferred.cpp).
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

// The split of a line whose command byte selects no handler is deferred:
// its field count is set at once (n_arg) and its argument text [t, end)
// kept (no NUL inside, at most 78 bytes, piece_room bytes readable), and
// the slots are written from it when a later line or a reader of the slots
// needs them. A deferred text already kept is first written into the slots
// the new one leaves as they are.
void defer_split(const unsigned char* t, const unsigned char* end);
// After a split of count fields into the slots: the slots from count on
// that the deferred text held are written, and the text is dropped.
extern bool split_deferred;
void write_deferred_from(int count);
inline void settle_after_split(int count) {
    if (split_deferred) write_deferred_from(count);
}

}  // namespace pv
