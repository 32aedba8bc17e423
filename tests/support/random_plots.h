// Random command files for the differential tests: text of every shape a
// plot file's lines take, odd bytes now and then (Text), and plots of moves
// and draws that cover the screen (random_plot).
#pragma once
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>

namespace fixtures {

struct Text {
    std::mt19937 rng;
    explicit Text(unsigned seed) : rng(seed) {}
    // n must be at least 1, as the range runs from 0 to n - 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string digits(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
        return s;
    }
    // A number as plot files hold them, now and then with odd bytes around.
    std::string number() {
        std::string s;
        if (chance(10)) s += std::string(static_cast<std::size_t>(1 + pick(3)), ' ');
        if (chance(3)) s += "\t\n\v\f\r"[pick(5)];
        if (chance(25)) s += "+-"[pick(2)];
        // The sign is there only if the draw above gave one; ref_real takes INF and NAN only after
        // a sign and reads them as zero without it.
        if (chance(2)) return s + (chance(50) ? "INF" : "NAN");
        auto point = [&](const std::string& before, const std::string& after) {
            s.append(before).append(".").append(after);
        };
        // Four in ten are ordinary decimals; the rarer shapes may lack digits beside the point or
        // hold more than the 18 significant digits ref_real keeps.
        const int shape = pick(10);
        if (shape < 4) point(digits(1 + pick(5)), digits(1 + pick(2)));
        else if (shape < 6) s += digits(1 + pick(5));
        else if (shape < 7) point(digits(pick(9)), digits(pick(12)));
        else if (shape < 8) s += digits(pick(25));
        else if (shape < 9) point(std::string(static_cast<std::size_t>(pick(6)), '0'), digits(pick(22)));
        else point("", digits(pick(5)));
        // The exponent may come without digits, as in 5e or 5e+.
        if (chance(8)) {
            s += "eE"[pick(2)];
            if (chance(50)) s += "+-"[pick(2)];
            s += digits(pick(4));
        }
        if (chance(10)) s += "x.e,* -"[pick(7)];
        return s;
    }
    std::string line() {
        std::string s;
        if (chance(10)) s += std::string(static_cast<std::size_t>(1 + pick(4)), ' ');
        if (chance(3)) s += '\t';
        s += "DMIRXJNP/ZdH"[pick(12)];
        const int fields = pick(8);
        for (int i = 0; i < fields; ++i) {
            // A doubled comma makes no empty field: RefReader's get_arg copies a field's first
            // byte unchecked, so 1,,2 reads as 1 and ,2.
            if (i) s += chance(5) ? ",," : ",";
            s += chance(5) ? std::string("*") : number();
        }
        if (chance(5)) s += ',';
        if (chance(3)) s += static_cast<char>(0x80 + pick(128));
        // RefReader's get_cmd sees nothing of a piece past its zero byte.
        if (chance(2)) {
            s += '\0';
            s += number();
        }
        if (chance(3)) s += std::string(static_cast<std::size_t>(60 + pick(80)), "0123,. "[pick(7)]);
        // RefReader drops returns, so after a lone one the next line runs on in the same line.
        s += chance(20) ? "\r\n" : chance(3) ? "\r" : "\n";
        return s;
    }
    std::string file(std::size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += line();
        return s;
    }
};

inline std::string random_plot(unsigned seed, int lines) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto coord = [&](bool x) {
        char buf[48];
        switch (pick(8)) {
        case 0: std::snprintf(buf, sizeof buf, "%d", pick(x ? 2500 : 1800)); break;
        case 1: std::snprintf(buf, sizeof buf, "%d", pick(80000) - 40000); break;
        case 2: std::snprintf(buf, sizeof buf, "%.3f", pick(3000000) / 1000.0 - 250); break;
        case 3: std::snprintf(buf, sizeof buf, "%de%d", pick(30), pick(4)); break;
        // Half of the coordinates: x runs from -125.0 to 2624.9, which ref_map_x puts in columns 0
        // to 600.
        default: std::snprintf(buf, sizeof buf, "%.1f", pick(x ? 27500 : 19800) / 10.0 - 125); break;
        }
        return std::string(buf);
    };
    std::string s;
    auto add = [&s](std::initializer_list<std::string> parts) {
        for (const std::string& p : parts) s.append(p);
        s.push_back('\n');
    };
    for (int i = 0; i < lines; ++i) {
        switch (pick(12)) {
        case 0: add({"M", coord(true), ",", coord(false)}); break;
        case 1: add({"J", std::to_string(pick(10))}); break;
        case 2: add({"R", std::to_string(pick(200) - 100), ",", std::to_string(pick(200) - 100)}); break;
        case 3: add({"I", std::to_string((pick(100) - 50) / 10.0), ",", std::to_string(pick(40) - 20)}); break;
        case 4: add({"D", coord(true), ",", coord(false), ",", coord(true), ",", coord(false)}); break;
        case 5: add({"D", coord(true)}); break;  // the y comes from what is left in slot 1
        default: add({"D", coord(true), ",", coord(false)}); break;
        }
    }
    return s;
}

}  // namespace fixtures
