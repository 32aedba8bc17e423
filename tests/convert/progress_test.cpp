// The convert mode's progress line as text: cut to the terminal's width,
// the name cut first, never a character split, never above 100 %.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "convert/convert_progress.h"

using pv::conv::Progress;
using pv::conv::progress_text;

namespace {

// Columns a UTF-8 terminal gives the text; -1 when it is not valid UTF-8.
int columns(const std::string& text) {
    // The conversion below follows the process's current locale, so the caller has to set a UTF-8
    // one first; the zeroed state starts it between characters.
    std::mbstate_t state{};
    // Each wide character comes from at least one byte, so the byte count plus one for the
    // terminator is always room enough.
    std::wstring wide(text.size() + 1, L'\0');
    const char* from = text.c_str();
    const std::size_t n = std::mbsrtowcs(wide.data(), &from, wide.size(), &state);
    if (n == static_cast<std::size_t>(-1)) return -1;
    // Columns are not characters: an East Asian wide character counts two. A character that cannot
    // be printed also gives -1.
    return ::wcswidth(wide.c_str(), n);
}

}  // namespace

TEST(ProgressLine, FitsTheTerminalAndStaysAtMostWhole) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "no C.UTF-8 locale";
    std::FILE* some_file = stdin;  // only whether a file is read counts
    struct Case {
        const char* what;
        std::size_t files, done;
        bool reading;
        std::string name;
        // The position may pass the size: 400 of 100 is expected to show as 100%, and 1 of 3 as
        // 33%.
        long long at, size;
        int width;
        std::string expected;  // empty: only the bounds are checked
    } cases[] = {
        {"files only", 3, 1, false, "", 0, 0, 80, "plotview: 1 of 3 files"},
        {"one file, half read", 1, 0, true, "big.plt", 50, 100, 80, "plotview: big.plt 50%"},
        {"both", 4, 2, true, "big.plt", 1, 3, 80, "plotview: 2 of 4 files, big.plt 33%"},
        {"a file grown while read", 1, 0, true, "grows.plt", 400, 100, 80, "plotview: grows.plt 100%"},
        {"just at its size", 1, 0, true, "grows.plt", 100, 100, 80, "plotview: grows.plt 100%"},
        {"the name cut first", 1, 0, true, "a-very-long-name-of-a-plot-file.plt", 50, 100, 30,
         "plotview: a-very-long-... 50%"},
        {"fits all but the last column", 1, 0, true, "abcdefghijk.plt", 50, 100, 30,
         "plotview: abcdefghijk.plt 50%"},
        {"one column more", 1, 0, true, "abcdefghijkl.plt", 50, 100, 30, "plotview: abcdefghijkl... 50%"},
        {"wide characters", 2, 1, true, "\xe5\x9b\xb3\xe9\x9d\xa2\xe5\x9b\xb3\xe9\x9d\xa2\xe5\x9b\xb3\xe9\x9d\xa2.plt",
         50, 100, 40, "plotview: 1 of 2 files, \xe5\x9b\xb3\xe9\x9d\xa2\xe5\x9b\xb3\xe9\x9d\xa2... 50%"},
        {"two-byte characters", 1, 0, true, "caf\xc3\xa9-caf\xc3\xa9-caf\xc3\xa9-caf\xc3\xa9.plt", 50, 100, 25, ""},
        {"a narrow pane", 12, 3, true, "big.plt", 50, 100, 12, ""},
        {"one column", 12, 3, true, "big.plt", 50, 100, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        p.on = true;
        p.files = c.files;
        p.done = c.done;
        p.f = c.reading ? some_file : nullptr;
        p.name = c.name;
        p.size = c.size;
        const std::string line = progress_text(p, c.at, c.width);
        if (!c.expected.empty()) {
            EXPECT_EQ(line, c.expected);
        }
        const int cols = columns(line);
        EXPECT_GE(cols, 0) << "a character cut in two: " << line;
        // The last column stays free. At width 30 the limit is 29: "plotview: " takes 10,
        // "abcdefghijk.plt" 15 and " 50%" 4, which just fits, while one more letter forces the
        // cut. At width 1 that would leave nothing, so one column is allowed.
        EXPECT_LE(cols, c.width > 1 ? c.width - 1 : 1) << line;
        // From 30 columns up the percentage has to survive whatever happens to the name; the cases
        // at 25, 12 and 1 columns are held only to the width and to whole characters.
        if (c.reading && c.width >= 30) {
            EXPECT_TRUE(line.ends_with("%")) << line;
        }
    }
}
