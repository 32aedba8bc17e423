// Nothing is lost: the same lines give the same screen however they arrive —
// in 79-byte pieces, without a final line feed, with CR LF ends, after bytes
// and lines that are not commands, or slowly through a FIFO.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robust_support.h"

namespace {

// Lines that use every drawing command, each with all the fields it reads,
// so that no line depends on what an earlier one left in the slots.
const std::vector<std::string> lines = {
    "J7",          "M150,150",        "D600,150,600,600",  "I-200,100,-100,-300",
    "J3",          "R700,0",          "D1500,800",         "X0,60,5",
    "J4",          "M300,1200",       "X1,80,6",           "J5",
    "S20",         "N",               "M2000,300",         "X2,400,4",
    "J6",          "M1800,1700",      "I300,-1400",        "S3",
    "Q0",          "P lost?",         "J7",                "M100,1600",
    "D2400,200",   "H",               "I50,50",            "J1",
    "M2450,1750",  "X3,-900,3"};

std::string joined(const std::string& end) {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

class Lossless : public ::testing::Test {
protected:
    void SetUp() override {
        reference_ = sb_.screen_of(joined("\n"));
        // The reference draws more than the frame in several colours.
        ASSERT_GT(e2e::count(reference_, 0x00FF00), 100);
        ASSERT_GT(e2e::count(reference_, 0xFF0000), 100);
        ASSERT_GT(e2e::count(reference_, 0x0000FF), 100);
    }
    void expect_same_screen(const std::string& file) {
        e2e::Result r;
        const auto im = sb_.screen_of(file, &r);
        robust::expect_clean_end(r, "ce");
        EXPECT_TRUE(im.rgb == reference_.rgb) << "the screen differs";
    }
    e2e::Sandbox sb_;
    e2e::Image reference_;
};

// Each line leaves its mark: without it the screen differs (Q0 only states
// the rotation the run starts with), so a lost line cannot go unseen below.
TEST_F(Lossless, EveryLineShows) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Q0") continue;
        std::string f;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (k != i) f += lines[k] + "\n";
        EXPECT_FALSE(sb_.screen_of(f).rgb == reference_.rgb) << "line " << lines[i] << " shows nothing";
    }
}

TEST_F(Lossless, WithoutAFinalLineFeed) {
    std::string f = joined("\n");
    f.pop_back();
    expect_same_screen(f);
}

TEST_F(Lossless, WithCarriageReturnLineFeed) { expect_same_screen(joined("\r\n")); }

// One physical line: each command padded with spaces to exactly 79 bytes, so
// that each piece the reader cuts is one command.
TEST_F(Lossless, InPiecesOf79Bytes) {
    std::string f;
    for (const auto& l : lines) f += l + std::string(79 - l.size(), ' ');
    expect_same_screen(f + "\n");
}

// Lines that select nothing before every line: other letters, lower case,
// digits, a tab, blank lines, control and high bytes, a line that begins with
// NUL (its drawing command is lost with it), and a line whose command byte is
// a Ctrl-Z-free junk byte after leading spaces.
TEST_F(Lossless, AfterLinesThatAreNotCommands) {
    const std::vector<std::string> junk = {
        "E1,2,3,4", "e", "", "   ", "\t9,9", "\x01\x02", "\xff\xfe,1", std::string("\0D2500,1800", 11),
        "d100,100", "Z", "0,0", "  G7", "K", "\x7f", "\x1b[2J"};
    std::string f;
    for (std::size_t i = 0; i < lines.size(); ++i) f += junk[i % junk.size()] + "\n" + lines[i] + "\n";
    expect_same_screen(f);
}

// 79 bytes that are not a command and carry no line feed: the reader cuts
// them off as a piece of their own, and the command after them is whole.
TEST_F(Lossless, AfterPiecesOfJunkWithoutLineFeed) {
    std::string f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string piece(79, static_cast<char>('a' + i % 26));
        if (i % 3 == 1) piece[0] = '\0';  // a piece lost at its NUL
        if (i % 3 == 2) piece.replace(0, 5, "     ");
        f += piece + lines[i] + "\n";
    }
    expect_same_screen(f);
}

}  // namespace
