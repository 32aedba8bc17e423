// The parallel convert mode's messages, encoded and decoded, and the socket
// sends and receives that carry them. Relies on POSIX sockets; limits: see
// convert_wire.h.
#include "convert/parallel/convert_wire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pv::conv::wire {

namespace {

// The fields each kind's text holds.
int fields_of(Kind k) {
    // Counts the pieces split makes, so an empty field counts too. The -1 matches no count, so
    // decode would call such a kind malformed.
    switch (k) {
        case Kind::claim: return 1;
        case Kind::handed_named: return 4;
        case Kind::handed_unnamed: return 3;
        case Kind::done: return 1;
    }
    return -1;
}

// Tested on the raw byte before decode casts it to Kind, so the switches there meet only the four
// kinds listed.
bool known(unsigned char k) {
    return k == static_cast<unsigned char>(Kind::claim) || k == static_cast<unsigned char>(Kind::handed_named) ||
           k == static_cast<unsigned char>(Kind::handed_unnamed) || k == static_cast<unsigned char>(Kind::done);
}

char flag(bool on) { return on ? '1' : '0'; }

// A flag's field: false when it is neither.
bool read_flag(std::string_view field, bool* on) {
    *on = field == "1";
    return field == "1" || field == "0";
}

// Text with k NULs gives k + 1 fields, and empty text gives one empty field, never none. The
// fields are views into the caller's bytes, so they must be copied before that buffer changes.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t nul = text.find('\0');
        fields.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos) return fields;
        text.remove_prefix(nul + 1);
    }
}

// Lowest byte first: 300 in four bytes becomes 44, 1, 0, 0. Bits above the given width are
// dropped.
void put_number(unsigned char* at, std::size_t n, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(n >> (8 * i));
}

std::size_t get_number(const unsigned char* at, std::size_t bytes) {
    std::size_t n = 0;
    // Widened before the shift: an int would be too narrow for the upper bytes of an eight-byte
    // number.
    for (std::size_t i = 0; i < bytes; ++i) n |= static_cast<std::size_t>(at[i]) << (8 * i);
    return n;
}

}  // namespace

Message claim_message(const std::string& name) {
    Message m;
    m.kind = Kind::claim;
    m.name = name;
    return m;
}

// An empty temp is what marks the output as unnamed. The caller must then send the message with
// its descriptor, as the text carries no sign of it but the kind.
Message handed_message(const std::string& temp, const std::string& path, const std::string& name,
                       bool replaces) {
    Message m;
    m.kind = temp.empty() ? Kind::handed_unnamed : Kind::handed_named;
    m.temp = temp;
    m.path = path;
    m.name = name;
    m.replaces = replaces;
    return m;
}

Message done_message(Outcome outcome) {
    Message m;
    m.kind = Kind::done;
    m.outcome = outcome;
    return m;
}

// A kind byte, four bytes of text length, then the fields with a NUL between them and none after
// the last. A claim of "a.png" has length 5.
std::string encode(const Message& m) {
    std::string text;
    switch (m.kind) {
        case Kind::claim: text = m.name; break;
        case Kind::handed_named: text = m.temp + '\0' + m.path + '\0' + m.name + '\0' + flag(m.replaces); break;
        case Kind::handed_unnamed: text = m.path + '\0' + m.name + '\0' + flag(m.replaces); break;
        // One digit is enough while outcomes stay below 10: in_turn, 5, goes as the character 5.
        case Kind::done: text = std::string(1, static_cast<char>('0' + static_cast<int>(m.outcome))); break;
    }
    unsigned char header[header_size];
    header[0] = static_cast<unsigned char>(m.kind);
    put_number(header + 1, text.size(), 4);
    return std::string(reinterpret_cast<const char*>(header), header_size) + text;
}

// Takes one message off the front of a stream that may stop anywhere. On partial, neither *m nor
// *used is touched, and the caller tries again with more bytes; on malformed, *m may be half
// filled. Only whole sets *used, the count to skip to reach the next message.
Decoded decode(std::string_view bytes, Message* m, std::size_t* used) {
    if (bytes.empty()) return Decoded::partial;
    const unsigned char kind = static_cast<unsigned char>(bytes[0]);
    if (!known(kind)) return Decoded::malformed;
    if (bytes.size() < header_size) return Decoded::partial;
    const std::size_t length = get_number(reinterpret_cast<const unsigned char*>(bytes.data()) + 1, 4);
    // Refused before the text is waited for, so a wrong length can't keep the caller gathering
    // bytes without end.
    if (length > most_text) return Decoded::malformed;
    if (bytes.size() < header_size + length) return Decoded::partial;
    const std::vector<std::string_view> fields = split(bytes.substr(header_size, length));
    *m = Message{};
    m->kind = static_cast<Kind>(kind);
    // Must precede the switch, which indexes the fields without looking at their number.
    if (static_cast<int>(fields.size()) != fields_of(m->kind)) return Decoded::malformed;
    switch (m->kind) {
        case Kind::claim: m->name = fields[0]; break;
        case Kind::handed_named:
            m->temp = fields[0];
            m->path = fields[1];
            m->name = fields[2];
            if (m->temp.empty() || m->path.empty() || !read_flag(fields[3], &m->replaces)) return Decoded::malformed;
            break;
        case Kind::handed_unnamed:
            m->path = fields[0];
            m->name = fields[1];
            if (m->path.empty() || !read_flag(fields[2], &m->replaces)) return Decoded::malformed;
            break;
        case Kind::done: {
            // The size is tested first because an empty text still gives one field, with no
            // character to read. A 6 is past in_turn and is refused.
            const int code = fields[0].size() == 1 ? fields[0][0] - '0' : -1;
            if (code < 0 || code > static_cast<int>(Outcome::in_turn)) return Decoded::malformed;
            m->outcome = static_cast<Outcome>(code);
            break;
        }
    }
    *used = header_size + length;
    return Decoded::whole;
}

// Fixed layout: kind at byte 0, file at 1 to 8, files_done at 9 to 16. With one size for every
// order, no length is sent.
std::array<unsigned char, order_size> encode(const Order& o) {
    std::array<unsigned char, order_size> bytes{};
    bytes[0] = o.kind;
    put_number(bytes.data() + 1, o.file, 8);
    put_number(bytes.data() + 9, o.files_done, 8);
    return bytes;
}

// On false *o is left as it was.
bool decode(const std::array<unsigned char, order_size>& bytes, Order* o) {
    if (bytes[0] != Order::convert && bytes[0] != Order::granted && bytes[0] != Order::refused) return false;
    o->kind = static_cast<Order::Kind>(bytes[0]);
    o->file = get_number(bytes.data() + 1, 8);
    o->files_done = get_number(bytes.data() + 9, 8);
    return true;
}

// The descriptor travels with the first byte sent, so n must be above 0. The caller's own copy
// stays open and is still its to close.
bool send_with_fd(int sock, const void* data, std::size_t n, int fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    iovec iov{const_cast<void*>(data), n};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(cm), &fd, sizeof fd);
    ssize_t sent;
    while ((sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent <= 0) return false;
    // After a short send the rest goes as plain bytes, since another sendmsg with the control data
    // would pass the descriptor twice. If 10 of 50 bytes went, 40 follow from data + 10.
    return send_all(sock, static_cast<const char*>(data) + sent, n - static_cast<std::size_t>(sent));
}

bool send_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // With MSG_NOSIGNAL a peer that has gone makes the send fail instead of raising SIGPIPE,
        // which would by default end the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Blocks until all n bytes are in. The peer closing gives 0 and so false, even partway through,
// with the start of data already overwritten.
bool recv_all(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool send_order(int sock, const Order& o) {
    const auto bytes = encode(o);
    return send_all(sock, bytes.data(), bytes.size());
}

bool recv_order(int sock, Order* o) {
    std::array<unsigned char, order_size> bytes;
    // The array starts unset; decode runs only once recv_all has filled it.
    return recv_all(sock, bytes.data(), bytes.size()) && decode(bytes, o);
}

}  // namespace pv::conv::wire
