// The pen-view test drawings, shared by the measuring tests and the test
// that compares the streamed pen view with cairo's.
// Relies on nothing; limits: small drawings of one page.
#pragma once
#include <string>

namespace pen_fixtures {

// White (black ink) lines, a dot and a blue line running far off the sheet.
inline const char* const known_lines =
    "J1\nM500,500\nD2000,500\n"   // across, 50 mm up, from 50 to 200 mm
    "M1000,200\nD1000,1600\n"     // up, 100 mm across
    "M1500,1200\nD1500,1200\n"    // a dot
    "J7\nM100,900\nD1000000,900\n";  // on past the sheet's right edge

// Coordinates far beyond any sheet, and ones that are not numbers.
inline const char* const far_off =
    "J1\nM-1e300,900\nD1e300,900\nM+INF,0\nD0,+NAN\nD-1e308,-1e308\n"
    "J7\nM1e300,-1e300\nD-1e300,1e300\n";  // blue, through (0, 0) and (-100, 100)

// Text " HH" at (1000, 1000) after a yellow line, with the settings given.
inline std::string text(const char* setup) {
    return std::string("J2\nM100,100\nD150,100\nJ3\n") + setup + "M1000,1000\nP HH\n";
}

// A line across in each of pens 1 to 7, 20 mm apart.
inline std::string every_pen() {
    std::string plot;
    for (int pen = 1; pen <= 7; ++pen) {
        // Appended piece by piece: g++ 12 at -O2 and up reports a -Wrestrict
        // false positive for a string that starts with an inserted literal.
        const std::string y = std::to_string(200 * pen);
        plot.append("J").append(std::to_string(pen)).append("\nM300,").append(y);
        plot.append("\nD2200,").append(y).append("\n");
    }
    return plot;
}

}  // namespace pen_fixtures
