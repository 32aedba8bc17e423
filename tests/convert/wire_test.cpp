// The parallel convert mode's messages: each kind survives encode and decode
// unchanged, whole or read a byte at a time; malformed ones are refused, not
// misread; orders round-trip over a real socket pair.
// Relies on convert/parallel/convert_wire and POSIX sockets; limits: no workers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/parallel/convert_wire.h"

using namespace pv::conv;
using namespace pv::conv::wire;

namespace {

// The outcome counts only when the kind is done; for the other kinds two messages pass as equal
// even if their outcomes differ. Testing a.kind alone is enough, since the kinds have already
// compared equal.
bool same(const Message& a, const Message& b) {
    return a.kind == b.kind && a.name == b.name && a.temp == b.temp && a.path == b.path &&
           a.replaces == b.replaces &&
           (a.kind != Kind::done || a.outcome == b.outcome);
}

// The handed messages come both with a temporary name and with an empty one, each with the
// replaces flag true and false. Names with a space, a byte that is not UTF-8 and an escape
// character must come back byte for byte.
std::vector<Message> every_kind() {
    return {claim_message("out/g-1.png"),
            claim_message(""),
            handed_message("out/.f.png.part-AbC123", "out/f.png", "out/f.png", true),
            handed_message("out/.f.png.part-AbC123", "out/f.png", "out/f.png", false),
            handed_message("", "/dev/shm/x y/f.pdf", "x y/f.pdf", false),
            handed_message("", "out/\xff\x1b[2J.png", "out/\xff\x1b[2J.png", true),
            done_message(Outcome::converted),
            done_message(Outcome::failed),
            done_message(Outcome::usage),
            done_message(Outcome::ends_run),
            done_message(Outcome::not_run),
            done_message(Outcome::in_turn)};
}

}  // namespace

TEST(Wire, EveryKindRoundTrips) {
    for (const Message& m : every_kind()) {
        const std::string bytes = encode(m);
        Message back;
        std::size_t used = 0;
        ASSERT_EQ(decode(bytes, &back, &used), Decoded::whole) << static_cast<char>(m.kind);
        // A reader drops this many bytes from its buffer, so a count that is off by one would
        // misalign the message after it.
        EXPECT_EQ(used, bytes.size());
        EXPECT_TRUE(same(m, back)) << static_cast<char>(m.kind) << " " << m.name;
    }
}

// All the messages back to back, decoded from every prefix: partial until
// the next message is whole, never misread.
TEST(Wire, SplitAnywhereIsPartialThenWhole) {
    std::string stream;
    for (const Message& m : every_kind()) stream += encode(m);
    std::string got;
    std::vector<Message> decoded;
    for (char byte : stream) {
        got += byte;
        Message m;
        std::size_t used = 0;
        Decoded d;
        // Erasing a finished message leaves the buffer empty, and the loop then decodes that empty
        // buffer once more. Empty input must therefore give partial, or the assertion below fails.
        while ((d = decode(got, &m, &used)) == Decoded::whole) {
            decoded.push_back(m);
            got.erase(0, used);
        }
        ASSERT_EQ(d, Decoded::partial) << decoded.size();
    }
    EXPECT_TRUE(got.empty());
    const std::vector<Message> sent = every_kind();
    ASSERT_EQ(decoded.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(same(sent[i], decoded[i])) << i;
}

TEST(Wire, MalformedMessagesAreRefused) {
    // Builds a kind byte, the text's length in four bytes with the lowest first, then the text.
    // For example, kind c with the three bytes a, NUL, b becomes c, 3, 0, 0, 0, a, NUL, b.
    auto raw = [](char kind, const std::string& text) {
        std::string s(1, kind);
        for (int i = 0; i < 4; ++i) s += static_cast<char>((text.size() >> (8 * i)) & 0xff);
        return s + text;
    };
    // Texts holding a NUL are given with their length, since a plain literal would end at the
    // first NUL. A digit after a NUL stands in a literal of its own, or the two would be read as
    // one octal escape. In the old-style claim, "out/" falls where the length belongs and reads as
    // 796161391.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown kind", raw('x', "name")},
        {"a NUL kind", raw('\0', "")},
        {"old-style claim", std::string("cout/a.png\0", 11)},
        {"too long", raw('c', std::string(most_text + 1, 'a'))},
        {"claim of two fields", raw('c', std::string("a\0b", 3))},
        {"named output of three fields", raw('r', std::string("t\0p\0n", 5))},
        {"named output without its temporary file", raw('r', std::string("\0p\0n\0" "0", 6))},
        {"named output with a flag that is none", raw('r', std::string("t\0p\0n\0" "2", 7))},
        {"unnamed output of four fields", raw('u', std::string("t\0p\0n\0" "0", 7))},
        {"unnamed output without its place", raw('u', std::string("\0n\0" "1", 4))},
        {"unnamed output with an empty flag", raw('u', std::string("p\0n\0", 4))},
        {"outcome past the last", raw('d', "6")},
        {"outcome not a digit", raw('d', "/")},
        {"outcome of two digits", raw('d', "00")},
        {"done without outcome", raw('d', "")},
    };
    for (const auto& c : cases) {
        Message m;
        std::size_t used = 0;
        EXPECT_EQ(decode(c.bytes, &m, &used), Decoded::malformed) << c.what;
    }
    // A length past the limit is refused at once, before its text comes.
    Message m;
    std::size_t used = 0;
    // Only the header is passed, so the verdict must come from the length. An answer of partial
    // would keep a reader buffering text that is over the limit.
    EXPECT_EQ(decode(raw('c', std::string(most_text + 1, 'a')).substr(0, header_size), &m, &used),
              Decoded::malformed);
}

TEST(Wire, OrdersRoundTripOverASocket) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The last order's values need more than 32 bits, so a field narrowed on the way would not
    // compare equal.
    const Order sent[] = {{Order::convert, 0, 0},
                          {Order::granted, 0, 7},
                          {Order::refused, 0, 1},
                          {Order::convert, static_cast<std::size_t>(-2), static_cast<std::size_t>(1) << 40}};
    // All orders are queued before the first is read, in one thread, so they have to fit the
    // socket's buffer. The stream keeps no message boundaries, so each receive must take exactly
    // one order.
    for (const Order& o : sent) ASSERT_TRUE(send_order(pair[0], o));
    for (const Order& o : sent) {
        Order back;
        ASSERT_TRUE(recv_order(pair[1], &back));
        EXPECT_EQ(back.kind, o.kind);
        EXPECT_EQ(back.file, o.file);
        EXPECT_EQ(back.files_done, o.files_done);
    }
    // Bytes that are no order, then the other end gone.
    std::array<unsigned char, order_size> junk{};
    // The junk has an order's full size, so it is refused for its content and not for being short.
    junk[0] = 'x';
    ASSERT_TRUE(send_all(pair[0], junk.data(), junk.size()));
    Order back;
    EXPECT_FALSE(recv_order(pair[1], &back));
    ::close(pair[0]);
    // The sending end is closed first; on an open, empty stream this call would wait instead of
    // failing.
    EXPECT_FALSE(recv_order(pair[1], &back));
    ::close(pair[1]);
}
