// The terminal presenter's parts in process: the choice, the answer's parsing with
// keys among it, the text below the picture, the shell-quoted name.
// Relies on plotterm; limits: no terminal involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/msg.h"
#include "term/term_choice.h"
#include "term/safe_bytes.h"
#include "term/terminal_query.h"
#include "term/text_below.h"

namespace {

using term::Protocol;

// One row of the choice table: the surroundings and whether the terminal can be asked, then what
// choose() must return for them. In rows that ask, protocol is what holds before an answer comes;
// decide() settles it afterwards.
struct ChoiceCase {
    const char* name;
    term::Surroundings env;
    bool can_ask;
    bool show, ask;
    // Compared only when show is true, so rows that show nothing carry Protocol::symbols as a
    // filler.
    Protocol protocol;
    bool tmux, truecolor;
    // Whether choose() leaves a warning at all; its wording is not compared, only printed on
    // failure.
    bool warns;
};

class Choose : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choose, FromTheEnvironment) {
    const ChoiceCase& c = GetParam();
    const term::Choice got = term::choose(c.env, c.can_ask);
    EXPECT_EQ(got.show, c.show);
    EXPECT_EQ(got.ask, c.ask);
    if (c.show) {
        EXPECT_EQ(got.protocol, c.protocol);
    }
    EXPECT_EQ(got.tmux, c.tmux);
    EXPECT_EQ(got.truecolor, c.truecolor);
    EXPECT_EQ(!got.warning.empty(), c.warns) << got.warning;
    // A terminal without a picture always says why, for the no-window line.
    EXPECT_EQ(got.why_not.empty(), c.show) << got.why_not;
}

// Builds the surroundings from bare pointers, where null stands for an unset variable. That is
// distinct from "", which EmptyValueIsAuto passes as a variable set to nothing. The optional
// arguments are positional, hence the runs of nullptr in the table. sty has no parameter, so a
// test that needs it sets the field on the result.
term::Surroundings env(const char* plotview_term, const char* term_name, const char* tmux = nullptr,
                       const char* colorterm = nullptr, const char* kitty = nullptr,
                       const char* program = nullptr) {
    term::Surroundings s;
    s.plotview_term = plotview_term;
    s.term = term_name;
    s.tmux = tmux;
    s.colorterm = colorterm;
    s.kitty_window_id = kitty;
    s.term_program = program;
    return s;
}

// The rows rank the inputs. PLOTVIEW_TERM comes first: "off" beats a kitty TERM, and a named
// protocol shows a picture even on "dumb" and asks nothing. A value not known, "sixels", gives the
// same result as auto plus a warning. When the terminal cannot be asked, the environment alone
// picks the protocol. Inside tmux the tmux flag is set for a named pixel protocol but not for
// symbols, which are plain text and need no passthrough.
INSTANTIATE_TEST_SUITE_P(
    Cases, Choose,
    ::testing::Values(
        ChoiceCase{"XtermIsAsked", env(nullptr, "xterm"), true, true, true, Protocol::symbols, false, false, false},
        ChoiceCase{"AutoIsAsked", env("auto", "xterm-256color"), true, true, true, Protocol::symbols, false, false, false},
        ChoiceCase{"KeysNotOnTheTerminal", env(nullptr, "xterm"), false, true, false, Protocol::symbols, false, false, false},
        ChoiceCase{"KittyByItsWindowId", env(nullptr, "xterm-256color", nullptr, nullptr, "1"), false, true, false, Protocol::kitty, false, false, false},
        ChoiceCase{"ITermByItsProgram", env(nullptr, "xterm-256color", nullptr, nullptr, nullptr, "iTerm.app"), false, true, false, Protocol::iterm, false, false, false},
        ChoiceCase{"FootIsSixel", env(nullptr, "foot"), false, true, false, Protocol::sixel, false, false, false},
        ChoiceCase{"Dumb", env(nullptr, "dumb"), true, false, false, Protocol::symbols, false, false, false},
        ChoiceCase{"NoTerm", env(nullptr, nullptr), true, false, false, Protocol::symbols, false, false, false},
        ChoiceCase{"Vt100IsMonochrome", env(nullptr, "vt100"), true, false, false, Protocol::symbols, false, false, false},
        ChoiceCase{"XtermMono", env(nullptr, "xterm-mono"), true, false, false, Protocol::symbols, false, false, false},
        ChoiceCase{"Vt340HasColours", env(nullptr, "vt340"), true, true, true, Protocol::symbols, false, false, false},
        ChoiceCase{"Off", env("off", "xterm-kitty"), true, false, false, Protocol::symbols, false, false, false},
        ChoiceCase{"NamedSixel", env("sixel", "dumb"), true, true, false, Protocol::sixel, false, false, false},
        ChoiceCase{"NamedSymbols", env("symbols", "xterm"), true, true, false, Protocol::symbols, false, false, false},
        ChoiceCase{"TmuxGivesSymbols", env(nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0"), true, true, false, Protocol::symbols, false, false, false},
        ChoiceCase{"ScreenGivesSymbols", env(nullptr, "screen"), true, true, false, Protocol::symbols, false, false, false},
        ChoiceCase{"TmuxWithANamedProtocol", env("kitty", "tmux-256color", "/tmp/tmux-0/default,1,0"), true, true, false, Protocol::kitty, true, false, false},
        ChoiceCase{"TmuxWithNamedSymbols", env("symbols", "screen", "/tmp/tmux-0/default,1,0"), true, true, false, Protocol::symbols, false, false, false},
        ChoiceCase{"Truecolor", env(nullptr, "xterm", nullptr, "truecolor"), false, true, false, Protocol::symbols, false, true, false},
        ChoiceCase{"BadValueWarnsAndGoesOnWithAuto", env("sixels", "xterm"), true, true, true, Protocol::symbols, false, false, true},
        ChoiceCase{"EmptyValueIsAuto", env("", "xterm"), true, true, true, Protocol::symbols, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is built up in steps on one object, so each expectation also ranks the protocols
// against those set before it.
TEST(Decide, TheAnswerWinsOverTheEnvironment) {
    const term::Surroundings s = env(nullptr, "xterm");
    const term::Choice asked = term::choose(s, true);
    term::Answer a;
    // Answered, but with neither protocol in it: the picture falls back to symbols.
    a.answered = true;
    EXPECT_EQ(term::decide(asked, s, a).protocol, Protocol::symbols);
    a.sixel = true;
    EXPECT_EQ(term::decide(asked, s, a).protocol, Protocol::sixel);
    // sixel is still set here, so this shows that kitty is preferred when a terminal has both.
    a.kitty = true;
    EXPECT_EQ(term::decide(asked, s, a).protocol, Protocol::kitty);
    // No answer: what the environment names.
    const term::Surroundings k = env(nullptr, "xterm-kitty");
    // A default Answer has answered unset, so the kitty that TERM names stands.
    EXPECT_EQ(term::decide(term::choose(k, true), k, term::Answer{}).protocol, Protocol::kitty);
    // choose() set ask for this xterm; the decided choice must clear it, the question being
    // settled.
    EXPECT_FALSE(term::decide(asked, s, a).ask);
}

// A named pixel protocol goes through the multiplexer it runs in: tmux when
// TMUX says so (whatever TERM), else GNU screen when STY or TERM says so.
TEST(Choose, TheMultiplexersOwnPassthrough) {
    term::Surroundings in_screen = env("sixel", "screen");
    in_screen.sty = "1234.pts-0.host";
    term::Choice c = term::choose(in_screen, true);
    EXPECT_TRUE(c.screen);
    EXPECT_FALSE(c.tmux);
    // No STY here: a TERM that begins with "screen" is enough.
    c = term::choose(env("sixel", "screen.xterm-256color"), true);
    EXPECT_TRUE(c.screen);
    c = term::choose(env("kitty", "screen", "/tmp/tmux-0/default,1,0"), true);
    EXPECT_TRUE(c.tmux);
    EXPECT_FALSE(c.screen);
    // STY is still set, yet symbols need no passthrough, so the screen flag stays off.
    in_screen.plotview_term = "symbols";
    EXPECT_FALSE(term::choose(in_screen, true).screen);
}

TEST(ParseReply, AnswersAmongKeysLeaveTheKeysInOrder) {
    // Starts at a value the call must overwrite, so the check for 0 at the end shows that
    // parse_reply wrote it.
    std::size_t pending = 9;
    const term::Reply r = term::parse_reply(
        "a\x1b_Gi=31;OK\x1b\\b\x1b[6;20;10t\r\x1b[4;800;1280t\x1b[A\x1b[?2;0;1000;1000S"
        "\x1b[?63;1;2;4;6c e",
        false, &pending);
    EXPECT_TRUE(r.complete);
    EXPECT_TRUE(r.answer.answered);
    EXPECT_TRUE(r.answer.kitty);
    EXPECT_TRUE(r.answer.sixel);
    // The size reports give height before width: 6;20;10t is a cell 10 wide and 20 high, and
    // 4;800;1280t an area 1280 wide and 800 high.
    EXPECT_EQ(r.cell_w, 10);
    EXPECT_EQ(r.cell_h, 20);
    EXPECT_EQ(r.area_w, 1280);
    EXPECT_EQ(r.area_h, 800);
    EXPECT_EQ(r.graphics_w, 1000);
    EXPECT_EQ(r.graphics_h, 1000);
    EXPECT_EQ(r.keys, "ab\r\x1b[A e");  // an arrow key is a key, and so is all after the end
    EXPECT_EQ(pending, 0u);
}

// A kitty reply that carries an error is still taken out of the keys, but does not count as
// support. The device attributes after it are what make the reply complete.
TEST(ParseReply, NoSixelNoKitty) {
    std::size_t pending = 0;
    const term::Reply r = term::parse_reply("\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", false, &pending);
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.answer.kitty);
    EXPECT_FALSE(r.answer.sixel);  // 22 is colour, not sixel
    EXPECT_EQ(r.keys, "");
}

// Each cut is a prefix that could still become an answer. Until the time is up its bytes are held
// and counted in pending: "x\x1b[?62;4" gives the key x and 7 pending bytes. With the second
// argument true nothing is held any more and the bytes come out as keys. AnswerSieve, below, is
// stricter and drops most unfinished answers instead.
TEST(ParseReply, AnAnswerCutShortWaitsUnlessTheTimeIsUp) {
    for (const std::string cut : {"\x1b", "\x1b[", "\x1b[?62;4", "\x1b_", "\x1b_Gi=31;O"}) {
        std::size_t pending = 0;
        const term::Reply r = term::parse_reply("x" + cut, false, &pending);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.keys, "x");
        EXPECT_EQ(pending, cut.size());
        const term::Reply end = term::parse_reply("x" + cut, true, &pending);
        EXPECT_EQ(end.keys, "x" + cut);  // never answered: they were keys
        EXPECT_EQ(pending, 0u);
    }
}

TEST(ParseReply, AStrayEscapeIsAKey) {
    std::size_t pending = 0;
    // An escape that starts no answer is passed on with what follows it. The second one is
    // followed by a real answer, so it alone is a key and the answer after it is still removed.
    EXPECT_EQ(term::parse_reply("\x1bq\x1b\x1b[?1;2c", false, &pending).keys, "\x1bq\x1b");
    // Sub-parameters belong to theirs: 4:1 is still sixel.
    EXPECT_TRUE(term::parse_reply("\x1b[?65;4:1;22c", false, &pending).answer.sixel);
    // Here 4 is a sub-parameter of 1, so it does not announce sixel.
    EXPECT_FALSE(term::parse_reply("\x1b[?65;1:4;22c", false, &pending).answer.sixel);
}

// The bytes after the time for an answer is up, read by read: the keys each
// read gives, and whether the answer is complete after the last. at: the
// time of each read in ms (none: all at once).
struct SiftCase {
    const char* name;
    std::vector<std::string> reads;  // "" : the input ends
    // What sift() must return for the read at the same index; the two lists need the same length.
    std::vector<std::string> keys;
    // Set once the device attributes have been seen; a finished kitty answer alone leaves it
    // false.
    bool done;
    // Offsets from the first read. When given, it needs one entry for each read, since the test
    // indexes it without a check.
    std::vector<long long> at = {};
};

class SiftLate : public ::testing::TestWithParam<SiftCase> {};

TEST_P(SiftLate, AnswersAreTakenOutAndEveryOtherByteIsAKeyInOrder) {
    const SiftCase& c = GetParam();
    // One sieve for all the reads, because the bytes held from one read decide what the next one
    // gives.
    term::AnswerSieve sieve;
    ASSERT_EQ(c.reads.size(), c.keys.size());
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        const long long at = c.at.empty() ? 1000 : 1000 + c.at[i];
        // An empty read passes true as the second argument, which tells the sieve that the input
        // has ended.
        EXPECT_EQ(sieve.sift(c.reads[i], c.reads[i].empty(), at), c.keys[i]) << "read " << i;
    }
    EXPECT_EQ(sieve.done, c.done);
}

// A slow link's answer: one byte a read, a millisecond apart.
SiftCase byte_by_byte(const char* name, const std::string& before, const std::string& answer,
                      const std::string& after) {
    // done is expected to be true, so the answer passed in must contain the device attributes.
    SiftCase c{name, {}, {}, true};
    const std::string all = before + answer + after;
    for (std::size_t i = 0; i < all.size(); ++i) {
        c.reads.push_back(all.substr(i, 1));
        // Bytes before and after the answer are expected back at once, those inside it as "". With
        // "x", the 8 bytes of "\x1b[?62;4c" and "ce", read 0 gives x, reads 1 to 8 nothing, read 9
        // c and read 10 e.
        c.keys.push_back(i < before.size() || i >= before.size() + answer.size() ? all.substr(i, 1) : "");
        // A millisecond between reads stays far below the 200 ms for which an unfinished answer is
        // held.
        c.at.push_back(static_cast<long long>(i));
    }
    return c;
}

// The device attributes come last, as they are what completes the answer; the tests that split
// this string rely on that.
const std::string whole_answer =
    "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;800;1280t\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6c";

// The timed rows probe two limits. A silence of 200 ms ends the wait: an escape at 0 is released
// as a key by the read at 300, while a kitty answer last fed at 250 is dropped by 500, so the e
// read then is a key. In the endless stream no gap exceeds 150 ms, yet at 1010 ms it is dropped, a
// second after it began. An unfinished answer that a wrong byte breaks, "\x1b[?62;" then q, comes
// back whole as keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiftLate,
    ::testing::Values(
        SiftCase{"WholeAnswerThenKeys", {"\x1b[?62;22c", "ce"}, {"", "ce"}, true},
        SiftCase{"CutAcrossReads", {"x\x1b[?6", "2;22cye"}, {"x", "ye"}, true},
        SiftCase{"KeysBetweenAnswers",
                 {"a\x1b[6;20;10tb\x1b_Gi=31;OK\x1b", "\\c\x1b[?2;3;0S\x1b[4;800;1280t", "d\x1b[?1;2c\x1b[?1;2c"},
                 {"ab", "c", "d"}, true},
        byte_by_byte("OneByteAReadIsNeverAKey", "", whole_answer, "e"),
        byte_by_byte("KeysAroundTheSlowAnswer", "x", "\x1b[?62;4c", "ce"),
        SiftCase{"LoneEscapeIsAKeyWhenNothingFollowsInTime", {"\x1b", "\x1bq\x1b", "z"},
                 {"", "\x1b\x1bq", "\x1bz"}, false, {0, 300, 600}},
        SiftCase{"ArrowAndFunctionKeys", {"\x1b[A\x1b[15~\x1b[1;5C"}, {"\x1b[A\x1b[15~\x1b[1;5C"}, false},
        SiftCase{"CutAnswerGivenBackAsKeys", {"\x1b[?62;", "q"}, {"", "\x1b[?62;q"}, false},
        SiftCase{"KittyAnswerWaitsForItsEnd", {"\x1b_Gi=31;O", "K", "\x1b\\z"}, {"", "", "z"}, false},
        SiftCase{"KittyAnswerThatNeverEndsIsDroppedInTime", {"\x1b_Gi=31;O", "K", "e", "e"},
                 {"", "", "", "e"}, false, {0, 100, 250, 500}},
        SiftCase{"AStreamThatNeverEndsIsDroppedAfterASecond", {"\x1b_Gi=31;", "c", "c", "c", "c", "c", "c", "e"},
                 {"", "", "", "", "", "", "", "e"}, false, {0, 150, 300, 450, 600, 750, 900, 1010}},
        SiftCase{"AnAnswerTooLongIsDropped", {"\x1b_G" + std::string(600, 'c'), "e"}, {"", "e"}, false},
        SiftCase{"UnaskedAnswersAreNeverKeys",
                 {"\x1b[?62;22c", "a\x1b[>41;380;0cb\x1b[?65;4:1;22c\x1b[?2004;1$yc\x1b[8;40;120t"},
                 {"", "abc"}, true},
        SiftCase{"CutShortAtTheEndIsDropped", {"\x1b[6;20", ""}, {"", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiftLate, TheAnswersAreReadHoweverTheyAreSplit) {
    // Cuts at each inner position, so both reads hold something and the final c of the answer is
    // in the second one.
    for (std::size_t cut = 1; cut < whole_answer.size(); ++cut) {
        term::AnswerSieve sieve;
        EXPECT_EQ(sieve.sift(whole_answer.substr(0, cut), false, 0), "");
        // 150 ms after the first read is still within the 200 ms hold, so even a cut right after
        // an escape must not release it. The c added at the end is a typed key and has to survive.
        EXPECT_EQ(sieve.sift(whole_answer.substr(cut) + "c", false, 150), "c") << cut;
        EXPECT_TRUE(sieve.done);
        EXPECT_TRUE(sieve.reply.answer.kitty);
        EXPECT_TRUE(sieve.reply.answer.sixel);
        EXPECT_EQ(sieve.reply.cell_w, 10);
        EXPECT_EQ(sieve.reply.graphics_h, 1000);
    }
}

TEST(SiftLate, WhatIsHeldIsDueWithinItsBounds) {
    term::AnswerSieve sieve;
    // -1 means that nothing is held and there is no deadline to wait for.
    EXPECT_EQ(sieve.due(), -1);
    sieve.sift("\x1b[?6", false, 1000);
    EXPECT_EQ(sieve.due(), 1200);  // 200 ms after its last byte
    sieve.sift("2", false, 1100);
    // A new byte moves the deadline: 1100 + 200. The expiry takes effect at that very millisecond,
    // so 1299 still holds and 1300 does not.
    EXPECT_EQ(sieve.due(), 1300);
    EXPECT_EQ(sieve.expire(1299), "");
    EXPECT_EQ(sieve.expire(1300), "");  // dropped: not a key
    EXPECT_EQ(sieve.due(), -1);
    sieve.sift("\x1b", false, 2000);
    EXPECT_EQ(sieve.expire(2199), "");
    // A lone escape may be the Esc key, so its expiry hands it back where the longer fragment
    // above was dropped.
    EXPECT_EQ(sieve.expire(2200), "\x1b");
}

TEST(SiftLate, TheAnswersSayWhatTheyWouldHaveSaidInTime) {
    term::AnswerSieve sieve;
    // The cut falls inside a number: "2" and "0" must join to a cell height of 20.
    sieve.sift("\x1b_Gi=31;OK\x1b\\\x1b[6;2", false);
    sieve.sift("0;10t\x1b[?2;0;1000;900S\x1b[?63;4c", false);
    EXPECT_TRUE(sieve.done);
    EXPECT_TRUE(sieve.reply.answer.kitty);
    EXPECT_TRUE(sieve.reply.answer.sixel);
    EXPECT_EQ(sieve.reply.cell_w, 10);
    EXPECT_EQ(sieve.reply.cell_h, 20);
    // Unlike the cell report, the graphics limit gives width first, and 1000 by 900 tells the two
    // apart.
    EXPECT_EQ(sieve.reply.graphics_w, 1000);
    EXPECT_EQ(sieve.reply.graphics_h, 900);
}

// pass() takes the bytes, their count and the row below the picture, 0 while there is none. It
// returns what to write and keeps the text itself for a later redraw.
TEST(TextBelow, TheClearMovesBelowThePictureAndTheTextIsKept) {
    term::TextBelow t;
    EXPECT_EQ(t.pass("\n  Input File Name : a", 22, 0), "\n  Input File Name : a");
    // One newline makes two lines: the count includes the line still open.
    EXPECT_EQ(t.lines(), 2);
    const std::string prompt = "\x1b[2J     Press <ret> key. ";
    // No picture yet: the clear is as it was.
    EXPECT_EQ(t.pass(prompt.data(), prompt.size(), 0), prompt);
    // A clear restarts the kept text, so the file name line is gone and the clear itself is not
    // stored.
    EXPECT_EQ(t.text, "     Press <ret> key. ");
    // Clearing the whole screen would wipe the picture, so the clear becomes a move to row 32 and
    // an erase from there down.
    EXPECT_EQ(t.pass(prompt.data(), prompt.size(), 32), "\x1b[32;1H\x1b[J     Press <ret> key. ");
    EXPECT_EQ(t.pass("\r", 1, 32), "\r");
    EXPECT_EQ(t.text, "     Press <ret> key. \r");
    // Each clear in one write is replaced, and only what follows the last of them is kept.
    EXPECT_EQ(t.pass("\x1b[2J\x1b[2Jz", 9, 5), "\x1b[5;1H\x1b[J\x1b[5;1H\x1b[Jz");
    EXPECT_EQ(t.text, "z");
    EXPECT_EQ(t.lines(), 1);
}

// With no clear in it the text would grow without end; 10000 bytes leave 4096.
TEST(TextBelow, KeepsOnlyTheLastText) {
    term::TextBelow t;
    const std::string many(10000, 'k');
    t.pass(many.data(), many.size(), 3);
    EXPECT_EQ(t.text.size(), 4096u);
}

// Three forms are expected: bare, single quotes, and $'...' once a control character is in the
// name. A quote inside single quotes has to close them, add \' and open them again. In the $'...'
// form a control byte is written with two hex digits, so the b after \x0a stays a letter. An empty
// name becomes '' because it would otherwise vanish from the command line.
TEST(ShellWord, QuotedWhereTheShellNeedsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"plot.plt", "plot.plt"},
        {"dir/a-b_c+1,2:3@x%=.plt", "dir/a-b_c+1,2:3@x%=.plt"},
        {"caf\xc3\xa9.plt", "caf\xc3\xa9.plt"},
        {"my plot.plt", "'my plot.plt'"},
        {"it's.plt", "'it'\\''s.plt'"},
        {"$HOME*.plt", "'$HOME*.plt'"},
        {"~user", "'~user'"},
        {"", "''"},
        {"a\nb", "$'a\\x0ab'"},
        {"a'\\\tb", "$'a\\'\\\\\\x09b'"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(msg::shell_word(name), want) << name;
}

}  // namespace

namespace {

// The number of replacements matters as much as the bytes. A well-formed character that may not
// pass becomes one replacement, even outside UTF-8: "caf\xc3\xa9" gives "caf" and one space.
// Malformed input is replaced byte by byte, so the surrogate and the overlong form, 3 + 2 bytes,
// give five. Escape, CR and LF pass unchanged, since the presenter's own sequences need them.
TEST(TerminalSafe, NoC1ControlInAnyLocale) {
    // Fine as a UTF-8 character, but a terminal reading single bytes would see the control 0x9A in
    // it, so the result depends on the locale.
    const std::string braille = "\xe2\xa0\x9a";  // U+281A: 0x9A inside
    const std::string c1 = "\xc2\x9a";           // U+009A, DECID in an 8-bit terminal
    const std::string latin = "caf\xc3\xa9";
    const struct {
        std::string in;
        bool utf8;
        std::string out;
    } cases[] = {
        {"plain \x1b[0m text\r\n", false, "plain \x1b[0m text\r\n"},
        {braille + "x" + braille, true, braille + "x" + braille},
        {braille + "x" + braille, false, " x "},
        {c1 + "a", true, " a"},
        {"\x9a\x9b" + latin, true, "  " + latin},
        {latin, false, "caf "},
        {"\xe2\xa0", true, "  "},              // cut short
        {"\xed\xa0\x80\xc0\xaf", true, "     "},  // a surrogate, an overlong form
        {"\xf4\x8f\xbf\xbf", false, " "},
    };
    for (const auto& c : cases) EXPECT_EQ(term::terminal_safe(c.in, c.utf8, ' '), c.out) << c.in;
}


}  // namespace
