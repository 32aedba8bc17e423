// The deferred split of the one-pass reader: a line whose command byte
// selects no handler draws nothing, so only its field count is taken at
// once and its argument text kept; the slots are written from the text when
// a later line's split or a reader of the slots needs them. Relies on
// reader_chunks.h and the command table; the slots then hold what get_arg
// would have left, as reader_plain.cpp defines.
#include <cstring>

#include "run/command_table.h"
#include "run/reader/reader.h"
#include "run/reader/reader_chunks.h"
#include "run/reader/reader_pairs.h"

namespace pv {

using namespace chunks;

namespace {

// The bits set among the low 16 of x, without the library call that
// std::popcount becomes where the processor's instruction is not assumed.
unsigned bits16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// The kept argument text, with room for the 16-byte steps past its end.
struct Deferred {
    unsigned char text[line_limit + piece_room];
    std::ptrdiff_t length = 0;
    std::int16_t count = 0;
};
Deferred deferred;

// The number of fields get_arg makes of the text [t, end) (not empty): each
// field's first byte belongs to it even when it is a comma, the next comma
// ends it, a comma at the end adds an empty field, and the count stops at 20.
std::int16_t field_count(const unsigned char* t, const unsigned char* const end) {
    const std::ptrdiff_t n = end - t;
    if (n <= 16) {
        // The commas that end a field, when no two commas follow each other
        // (the second would begin a field): every comma after the first byte.
        const unsigned commas = commas16(t) & ((1u << n) - 1) & ~1u;
        if ((commas & (commas >> 1)) == 0)
            return static_cast<std::int16_t>(bits16(commas) + 1);  // at most 8 + 1
    }
    std::int16_t count = 0;
    for (;;) {
        const unsigned char* const e = next_comma(t + 1, end);
        ++count;
        if (e == end || count == n_slots) return count;
        t = e + 1;
        if (t == end) return static_cast<std::int16_t>(count + 1);
    }
}

// Writes the slots from first on that get_arg fills from the text [t, end),
// as get_arg writes them; their numbers are left to the slots' conversions.
void write_fields(const unsigned char* t, const unsigned char* const end, int first) {
    for (int k = 0;;) {
        const unsigned char* const e = next_comma(t + 1, end);
        if (k >= first) {
            copy_field(arg[k], t, e - t);
            fields.known[k] = false;
        }
        ++k;
        if (e == end || k == n_slots) return;
        t = e + 1;
        if (t == end) {
            if (k >= first) {
                arg[k][0] = 0;
                fields.known[k] = false;
            }
            return;
        }
    }
}

}  // namespace

bool split_deferred = false;

void write_deferred_from(int count) {
    split_deferred = false;
    if (deferred.count > count) write_fields(deferred.text, deferred.text + deferred.length, count);
}

void defer_split(const unsigned char* t, const unsigned char* const end) {
    const std::int16_t count = field_count(t, end);
    settle_after_split(count);
    const std::ptrdiff_t n = end - t;
    for (std::ptrdiff_t o = 0; o < n; o += 16) store16(deferred.text + o, load16(t + o));
    deferred.length = n;
    deferred.count = count;
    split_deferred = true;
    n_arg = count;
}

void settle_slots() { settle_after_split(0); }

void forget_deferred_split() { split_deferred = false; }

void look_at_settled_slots(void (*look)(void* context), void* context) {
    static char saved_slots[n_slots][slot_size];
    static FieldNumbers saved_fields;
    const bool was_deferred = split_deferred;
    std::memcpy(saved_slots, arg, sizeof arg);
    saved_fields = fields;
    settle_slots();
    look(context);
    std::memcpy(arg, saved_slots, sizeof arg);
    fields = saved_fields;
    split_deferred = was_deferred;
}

}  // namespace pv
