// Hostile command files, end to end: whatever the bytes, build/plotview runs
// every line, reaches its end-of-run prompt with status 0 and writes nothing
// to stderr (in the sanitizer build that includes every sanitizer report).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "robust_support.h"

using robust::end_prompt;
using robust::page_prompt;

namespace {

// The name becomes the last part of the gtest name, so it must be unique in the list and hold only
// letters, digits and underscores. The file is the exact bytes of one command file, NULs included.
struct Case {
    std::string name;
    std::string file;
};

// Failure messages then show the short name, not a file that may be a megabyte long. It has to
// stay in the namespace of Case, where gtest looks it up.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// 17 characters; token_soup draws its index modulo 17, so a letter added here needs that number
// changed too.
const char* const letters = "/ABCDHIJLMNPQRSTX";
// The first half goes into test names, the second is the text put in the fields.
const std::vector<std::pair<std::string, std::string>> values = {
    {"big", "1e400"},        {"minus_big", "-1e400"}, {"tiny", "1e-400"},
    {"inf", "+INF"},         {"minus_inf", "-INF"},   {"nan", "+NAN"},
    {"minus_nan", "-NAN"},   {"digits20", "99999999999999999999"},
    {"wrap70000", "70000"},  {"min16", "-32768"},     {"max16", "32767"}};

// After each hostile line, every handler runs once on the state it left.
const std::string probes = "I1,1\nR1,1\nN\nP probe\nX0,10,2\nX1,10,2\nX3,10,2\nD100,100\n";

// The value in each field position 0..19 in turn (earlier fields 1), then in
// as many fields as fit on one line.
std::string every_field(char letter, const std::string& v) {
    std::string f;
    for (int k = 0; k < 20; ++k) {
        // For letter D, value 70000 and k = 2 the line is "D1,1,70000".
        f += letter;
        for (int i = 0; i < k; ++i) f += "1,";
        f += v + "\n" + probes;
    }
    std::string all(1, letter);
    while (all.size() + v.size() + 1 <= 78) all += v + ",";
    // The last comma turns into the line end, so the line is at most 78 bytes with its newline.
    // The value 70000 fits 12 times (73 bytes), the 20-digit one 3 times (64 bytes).
    all.back() = '\n';
    return f + all + probes;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated. Without
// Ctrl-Z the file is not cut short at the first one, and the bytes after it are read too.
std::string random_bytes(unsigned seed, std::size_t n, bool allow_ctrl_z) {
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        const char c = static_cast<char>(rng() & 0xFF);
        // A Ctrl-Z that is not wanted is dropped and another byte drawn, so the result still has n
        // bytes.
        if (allow_ctrl_z || c != '\x1a') s.push_back(c);
    }
    return s;
}

// Random lines made of the format's own tokens: far more of them reach the
// handlers than plain random bytes do.
std::string token_soup(unsigned seed, int lines) {
    // The empty token leaves a field blank, and the "," token adds separators, so a line can hold
    // more fields than were drawn for it.
    static const std::vector<std::string> tokens = {
        "1e400", "-1e400", "1e-400", "+INF", "-INF", "+NAN", "99999999999999999999",
        "70000", "32767", "-32768", "0", "-1", "2500", "1800", "0.5", "*", "", " ", ","};
    std::mt19937 rng(seed);
    std::string s;
    for (int i = 0; i < lines; ++i) {
        s += letters[rng() % 17];
        // 0 to 5 fields; with 0 the line is the bare letter.
        const int fields = static_cast<int>(rng() % 6);
        for (int k = 0; k < fields; ++k) {
            if (k) s += ',';
            s += tokens[rng() % tokens.size()];
        }
        s += '\n';
    }
    return s;
}

// Only whole units are added, so the line may run past 2^20 bytes by less than one unit. The unit
// must not be empty, or the loop would not end.
std::string megabyte_line(const std::string& head, const std::string& unit) {
    std::string s = head;
    while (s.size() < (1u << 20)) s += unit;
    return s + "\n";
}

std::string every_byte_in_print() {
    std::string s;
    for (const std::string style : {"S4\nQ0\n", "S3\nQ1\n", "S3\nQ2\n", "S32767\nQ0\n"}) {
        s += "M1200,900\n" + style;
        // Ctrl-Z is left out because it would end the file before the later styles are reached.
        // The newline byte splits its line in two, "P" and "x".
        for (int b = 0; b < 256; ++b)
            if (b != 0x1a) s += std::string("P") + static_cast<char>(b) + "x\n";
        std::string printable = "P";
        for (int b = 0x20; b < 0x80; ++b) printable += static_cast<char>(b);
        s += printable + "\n";
    }
    return s + "P\x1a\n";  // Ctrl-Z last: it ends the file
}

std::vector<Case> hostile_cases() {
    std::vector<Case> cases;
    for (const char* l = letters; *l; ++l)
        for (const auto& [vname, v] : values) {
            // A slash is not allowed in a gtest name, so its cases are called "page_...".
            const std::string lname = *l == '/' ? std::string("page") : std::string(1, *l);
            cases.push_back({lname + "_" + vname, every_field(*l, v)});
        }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        cases.push_back({"random_" + std::to_string(seed), random_bytes(seed, 1 << 18, true)});
        cases.push_back({"random_no_ctrl_z_" + std::to_string(seed),
                         random_bytes(seed, 1 << 18, false)});
        cases.push_back({"token_soup_" + std::to_string(seed), token_soup(seed, 20000)});
    }
    cases.push_back({"megabyte_draw_line", megabyte_line("D", "1234.5,-678,")});
    cases.push_back({"megabyte_of_page_breaks", megabyte_line("", "/")});
    // The draw command after the long line makes the reader go on to a normal line.
    cases.push_back({"megabyte_of_spaces", megabyte_line("", " ") + "D100,100\n"});
    cases.push_back({"megabyte_of_axes", megabyte_line("", "X1,1,32767,")});
    cases.push_back({"megabyte_of_text", megabyte_line("P", "text ")});
    const std::string base = "M100,100\nD200,300\nS4\nP AB\nX1,50,3\n/\nJ2\nI10,10\nN\n";
    std::string nuls, zs;
    // The bound includes base.size(), so the byte is also tried after the last newline. It is
    // added as a char: a "\0" literal would count as an empty string and insert nothing.
    for (std::size_t i = 0; i <= base.size(); ++i) {
        cases.push_back({"nul_at_" + std::to_string(i), base.substr(0, i) + '\0' + base.substr(i)});
        cases.push_back({"ctrl_z_at_" + std::to_string(i),
                         base.substr(0, i) + '\x1a' + base.substr(i)});
    }
    cases.push_back({"nul_everywhere", std::string("D\0001\0,\0\0002\n\0\0\0\n/\0\nX\0", 15)});
    // Since carriage returns are dropped and do not end a line, this whole file is a single line.
    cases.push_back({"cr_without_lf", "M100,100\rD200,200\rD300,100\r/\rS4\rP CR\r"});
    cases.push_back({"only_crs", std::string(100000, '\r')});
    cases.push_back({"forty_fields", "D" + [] {
        std::string f;
        for (int i = 0; i < 40; ++i) f += std::to_string(i % 10) + (i < 39 ? "," : "\n");
        return f;
    }() + "I" + std::string(78, ',') + "\n" + "M1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"});
    cases.push_back({"axis_steps",
                     "M100,100\nX0,1,32767\nX1,1,32767\nX2,1,32767\nX3,1,32767\n"
                     "X0,1e400,32767\nX1,+INF,32767\nX0,-INF,32767\nX1,+NAN,32767\n"
                     "X2,+NAN,32767\nX3,+INF,32767\nX0,1,-32768\nX2,1,0\n"});
    cases.push_back({"size_and_rotation_extremes",
                     "M1200,900\nS-32768\nP ABC\nN\nS32767\nP ABC\nN\nQ-32768\nP ABC\n"
                     "Q32767\nP ABC\nQ1\nS32767\nP ABC\nQ2\nS-32768\nP ABC\nN\n"});
    cases.push_back({"print_every_byte", every_byte_in_print()});
    return cases;
}

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, RunsToTheEndPrompt) {
    e2e::Sandbox sb;
    const std::string& file = GetParam().file;
    const auto r = robust::run_plot(sb, file);
    robust::expect_clean_end(r);
    // Every page break was executed: one prompt (and one Return) each.
    EXPECT_EQ(robust::occurrences(r.out, page_prompt), robust::page_breaks(file));
}

// The list is built when gtest registers the tests, so every file is generated even if a filter
// picks one case.
INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& info) { return info.param.name; });

// A Ctrl-Z anywhere ends the file there: the screen is that of the bytes
// before it.
TEST(HostileBytes, CtrlZEndsTheFileWhereverItIs) {
    const std::string base = "M100,100\nD200,300\nJ3\nI10,400,50,-20\nX1,50,3\nJ5\nN\n";
    e2e::Sandbox sb;
    // Steps of 3 put the cut inside numbers as well as between commands: at i = 3 the file is
    // "M10", then Ctrl-Z, then "0,100" and the rest, and must look like "M10" alone.
    for (std::size_t i = 0; i <= base.size(); i += 3) {
        SCOPED_TRACE("Ctrl-Z at " + std::to_string(i));
        const auto cut = sb.screen_of(base.substr(0, i));
        const auto with_z = sb.screen_of(base.substr(0, i) + "\x1a" + base.substr(i));
        EXPECT_EQ(with_z.rgb, cut.rgb);
    }
}

// Carriage returns are dropped wherever they are, also inside a number.
TEST(HostileBytes, CarriageReturnsAreDroppedEverywhere) {
    e2e::Sandbox sb;
    // With its carriage returns taken out, the second text is this one byte for byte.
    const auto plain = sb.screen_of("M100,100\nD1200,300,800,1500\nJ4\nI300,300\n");
    const auto with_cr =
        sb.screen_of("\rM1\r00,100\r\n\r\rD12\r00,300,800\r,1500\r\nJ\r4\r\nI300,300\r\n");
    EXPECT_EQ(with_cr.rgb, plain.rgb);
    // Two screens with nothing drawn would be equal as well; this makes sure the plot left its
    // pixels.
    EXPECT_GT(e2e::count(plain, 0xFFFFFF) + e2e::count(plain, 0xFF0000), 1000);
}

TEST(CommandFile, DevNullIsAnEmptyPlot) {
    e2e::Sandbox sb;
    const auto r = sb.run({"/dev/null"}, "e");
    robust::expect_clean_end(r);
    EXPECT_EQ(r.out, end_prompt + "e");
}

// A writer on a FIFO that opens it, writes in small pieces and closes.
class FifoWriter {
public:
    // The thread gets its own copies of the arguments, as the constructor's parameters are gone
    // while it still runs.
    FifoWriter(std::string path, std::string bytes, std::size_t chunk)
        : thread_([=, this] { run(path, bytes, chunk); }) {}
    // Leaving the scope waits until the writer has finished or given up.
    ~FifoWriter() { thread_.join(); }
    bool opened() const { return opened_; }

private:
    void run(const std::string& path, const std::string& bytes, std::size_t chunk) {
        // Without a reader a non-blocking open fails with ENXIO; wait for
        // plotview to open its end, at most 60 s.
        int fd = -1;
        for (int i = 0; i < 6000 && fd < 0; ++i) {
            // A blocking open would wait forever if plotview never opened the FIFO, and the join
            // in the destructor with it. The flag is cleared once the FIFO is open, so that a full
            // pipe makes write wait, not fail.
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return;
        opened_ = true;
        ::fcntl(fd, F_SETFL, 0);
        // With chunk 7 the pieces cut through numbers: "M100,10", then "0\nD1200". The chunk must
        // not be 0, and empty bytes skip the loop, so the FIFO is just opened and closed.
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            const std::string part = bytes.substr(at, chunk);
            if (::write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
            // The pause makes it likely that the reader gets the pieces one by one.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(fd);
    }
    bool opened_ = false;
    // Declared last because members are initialised in order: the thread starts at once and sets
    // opened_, which must already exist.
    std::thread thread_;
};

TEST(CommandFile, FifoWhoseWriterWritesSomeLinesAndCloses) {
    const std::string plot = "M100,100\nD1200,300,800,1500\nJ4\nI300,300\nX1,50,4\nJ6\nN\n";
    e2e::Sandbox sb;
    const auto expected = sb.screen_of(plot);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
    e2e::Result r;
    {
        // The writer has to start first, since run returns only when plotview has ended.
        FifoWriter writer(sb.path("fifo"), plot, 7);
        r = sb.run({"fifo"}, "ce");
    }
    robust::expect_clean_end(r, "ce");
    // Shot 0 comes from the screen_of call on the plain file, shot 1 from the "c" of the FIFO run.
    ASSERT_EQ(sb.shot_count(), 2);
    EXPECT_EQ(sb.shot(1).rgb, expected.rgb);
}

TEST(CommandFile, FifoClosedAtOnceIsAnEmptyPlot) {
    e2e::Sandbox sb;
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
    e2e::Result r;
    {
        FifoWriter writer(sb.path("fifo"), "", 1);
        r = sb.run({"fifo"}, "e");
    }
    robust::expect_clean_end(r);
    EXPECT_EQ(r.out, end_prompt + "e");
}

}  // namespace
