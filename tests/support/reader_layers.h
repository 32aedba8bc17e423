// The two reader layers side by side: the plain procedures (read_line,
// get_cmd, get_arg, the conversions of a text) and the one-pass reader with
// the slot conversions the handlers use. Each runs a command file from the
// program-start state and records, after every line, what a handler can see;
// the screens of whole runs through either layer are compared too, and the
// runs of pair lines the run driver reads are checked against the plain layer.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run/run_lines.h"
#include "fresh_run.h"
#include "gfx/graphics.h"
#include "host/console.h"
#include "x87_value.h"
#include "run/command_table.h"
#include "run/reader/reader.h"

namespace layers {

// What a handler can see after one line: the command byte, the count and
// every slot's text, with the three conversions of each slot as the bits of
// the values, and the two values a handler reads (for the one-pass layer the
// numbers converted where the fields were found).
struct Seen {
    pv::ReadResult result;
    signed char comand;
    std::int16_t n_arg;
    std::string slot[pv::n_slots];
    unsigned char real[pv::n_slots][10];
    double real_double[pv::n_slots];
    std::int16_t integer[pv::n_slots];
    unsigned char field_real[pv::n_slots][10];
    double field_double[pv::n_slots];

    bool operator==(const Seen& o) const {
        if (result != o.result || comand != o.comand || n_arg != o.n_arg) return false;
        for (int k = 0; k < pv::n_slots; ++k) {
            if (slot[k] != o.slot[k] || std::memcmp(real[k], o.real[k], 10) != 0 ||
                std::memcmp(field_real[k], o.field_real[k], 10) != 0 || integer[k] != o.integer[k])
                return false;
            // Bit for bit, a NaN's payload included.
            if (std::memcmp(&real_double[k], &o.real_double[k], sizeof(double)) != 0 ||
                std::memcmp(&field_double[k], &o.field_double[k], sizeof(double)) != 0)
                return false;
        }
        return true;
    }
};

// The ten bytes of an x87 extended value (the padding is not compared).
inline void extended_bits(long double v, unsigned char* out) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof raw);
    std::memcpy(out, raw, 10);
}

inline Seen seen_now(pv::ReadResult r, bool one_pass) {
    Seen s{r, pv::comand, pv::n_arg, {}, {}, {}, {}, {}, {}};
    for (int k = 0; k < pv::n_slots; ++k) {
        s.slot[k] = pv::arg[k];
        const long double v = fixtures::x87_of(one_pass ? pv::real_value(k) : pv::real_value_of(pv::arg[k]));
        extended_bits(v, s.real[k]);
        s.real_double[k] = one_pass ? pv::real_value_double(k) : static_cast<double>(v);
        s.integer[k] = one_pass ? pv::int_value(k) : pv::int_value_of(pv::arg[k]);
        extended_bits(one_pass ? fixtures::x87_of(pv::real_value(k)) : v, s.field_real[k]);
        s.field_double[k] = one_pass ? pv::field_double(k) : static_cast<double>(v);
    }
    return s;
}

// What a handler of the next line could see after a line read by the
// one-pass layer: the slots a line that selects no handler left to write are
// looked at as written, and left to write.
inline Seen seen_one_pass(pv::ReadResult r) {
    struct Look {
        pv::ReadResult r;
        Seen seen;
    } look{r, {}};
    pv::look_at_settled_slots(
        [](void* context) {
            auto* l = static_cast<Look*>(context);
            l->seen = seen_now(l->r, true);
        },
        &look);
    return look.seen;
}

// The reader at the program-start state, reading the bytes from memory, or
// from the stream f (from its start) when given.
inline void start_reading(const std::string& bytes, std::FILE* f) {
    pv::reset_reader();
    if (f) {
        std::rewind(f);
        pv::open_source(f);
    } else {
        pv::open_source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
}

// Every line through one layer, from the program-start state.
inline std::vector<Seen> read_all(const std::string& bytes, bool one_pass, std::FILE* f = nullptr) {
    start_reading(bytes, f);
    std::vector<Seen> out;
    for (;;) {
        pv::ReadResult r;
        if (one_pass) {
            r = pv::read_next();
        } else {
            r = pv::read_line();
            if (r == pv::ReadResult::line) {
                pv::get_cmd();
                if (pv::a[0] != 0) pv::n_arg = pv::get_arg();
            }
        }
        out.push_back(one_pass ? seen_one_pass(r) : seen_now(r, false));
        if (r != pv::ReadResult::line) return out;
    }
}

// Index of the first line the two layers see differently, or -1.
inline long first_difference(const std::string& bytes, std::FILE* f = nullptr) {
    const std::vector<Seen> plain = read_all(bytes, false, f);
    const std::vector<Seen> fast = read_all(bytes, true, f);
    const std::size_t n = plain.size() < fast.size() ? plain.size() : fast.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!(plain[i] == fast[i])) return static_cast<long>(i);
    return plain.size() == fast.size() ? -1 : static_cast<long>(n);
}

// The one-pass layer as the run driver reads: after each line, runs of the
// lines that repeat its command with two numbers each (read_pairs, at most
// most at a time). A line inside a run shows only its command and its two
// numbers, which must be the plain layer's; the reader after a run must be
// as the plain layer leaves it after the run's last line. Index of the first
// line seen differently, or -1.
inline long first_run_difference(const std::string& bytes, int most, std::FILE* f = nullptr) {
    const std::vector<Seen> plain = read_all(bytes, false, f);
    start_reading(bytes, f);
    const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<pv::PlotPoint> run(static_cast<std::size_t>(most));
    std::size_t i = 0;
    for (;;) {
        const pv::ReadResult r = pv::read_next();
        if (i == plain.size() || !(seen_one_pass(r) == plain[i])) return static_cast<long>(i);
        ++i;
        if (r != pv::ReadResult::line) return i == plain.size() ? -1 : static_cast<long>(i);
        const signed char c = pv::comand;
        while (const int k = pv::read_pairs(c, run.data(), most)) {
            for (int j = 0; j < k; ++j, ++i) {
                if (i == plain.size()) return static_cast<long>(i);
                const Seen& p = plain[i];
                const pv::PlotPoint xy = run[static_cast<std::size_t>(j)];
                if (p.result != pv::ReadResult::line || p.comand != c || p.n_arg != 2 ||
                    !same_bits(p.field_double[0], xy.x) || !same_bits(p.field_double[1], xy.y))
                    return static_cast<long>(i);
            }
            if (!(seen_one_pass(pv::ReadResult::line) == plain[i - 1])) return static_cast<long>(i - 1);
        }
    }
}

// Page breaks answered at once with Return, so that "/" neither blocks nor
// ends the run.
inline int return_key(bool* closed) {
    *closed = false;
    return 13;
}
inline const con::KeySource instant_return{return_key, nullptr};

// The screen after a whole run through one layer: the run driver's loop,
// or the same loop over the plain procedures.
inline void run_screen(const std::string& bytes, bool one_pass, gfx::Screen* out) {
    fresh::start();
    con::set_key_source(&instant_return);
    pv::open_source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (one_pass) {
        pv::run_lines();
    } else {
        while (pv::read_line() == pv::ReadResult::line) {
            pv::get_cmd();
            if (pv::a[0] != 0) pv::n_arg = pv::get_arg();
            if (pv::Handler h = pv::find_handler(pv::comand)) h();
        }
    }
    con::set_key_source(nullptr);
    *out = gfx::screen();
}

inline bool same_screens(const std::string& bytes) {
    static gfx::Screen plain, fast;
    run_screen(bytes, false, &plain);
    run_screen(bytes, true, &fast);
    return std::memcmp(plain.px, fast.px, sizeof plain.px) == 0;
}

}  // namespace layers
