// The messages of the parallel convert mode, as they cross a worker's
// socket: what a worker tells the parent (a claim, a closed output handed
// on, a file done) and what the parent orders a worker (a file to convert,
// a claim's answer). Each kind is encoded and decoded here and nowhere
// else, with the socket's whole-buffer sends and receives.
// Relies on POSIX sockets; limits: fields hold no NUL byte, and a message's
// text is at most most_text bytes.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "convert/parallel/convert_jobs.h"

namespace pv::conv::wire {

// What a worker tells the parent. A message is its kind's byte, the length of
// its text in four bytes (least significant first) and the text: fields
// separated by NUL bytes.
enum class Kind : unsigned char {
    claim = 'c',           // name: may this file write it? (answered by an order)
    handed_named = 'r',    // temp, path, name, replaces: an output closed under a temporary name
    handed_unnamed = 'u',  // path, name, replaces: an output without a name, its descriptor attached
    done = 'd',            // outcome: the file is converted
};

struct Message {
    Kind kind = Kind::done;
    std::string name;  // claim: the name claimed; handed: the output as messages name it
    std::string temp;  // handed_named: its temporary file
    std::string path;  // handed: where it goes
    bool replaces = false;  // handed: a file was under its name when it was begun
    Outcome outcome = Outcome::failed;  // done
};

// The messages of each kind (temp empty: an unnamed output).
Message claim_message(const std::string& name);
Message handed_message(const std::string& temp, const std::string& path, const std::string& name,
                       bool replaces);
Message done_message(Outcome outcome);

constexpr std::size_t header_size = 5;
constexpr std::size_t most_text = 3 * 4096 + 2;

std::string encode(const Message& m);

enum class Decoded { whole, partial, malformed };
// Decodes the message at the start of bytes: whole (*used bytes of it taken),
// partial (more is to come) or malformed (an unknown kind, a length past
// most_text, fields that do not fit the kind, an outcome out of range).
Decoded decode(std::string_view bytes, Message* m, std::size_t* used);

// What the parent sends a worker: a file to convert, or the answer to a
// claim. files_done: how many of the worker's files the parent has read to
// the end, their outputs guarded by the parent from then on.
struct Order {
    enum Kind : unsigned char { convert = 'C', granted = 'G', refused = 'F' };
    Kind kind = convert;
    std::size_t file = 0;
    std::size_t files_done = 0;
};
constexpr std::size_t order_size = 1 + 2 * 8;
std::array<unsigned char, order_size> encode(const Order& o);
// False when the bytes are no order.
bool decode(const std::array<unsigned char, order_size>& bytes, Order* o);

// Sends or receives all n bytes (EINTR retried); false when the other end
// has gone.
bool send_all(int fd, const void* data, std::size_t n);
bool recv_all(int fd, void* data, std::size_t n);
// Sends all n bytes with the descriptor fd attached to the first of them;
// false with errno (ETOOMANYREFS: too many descriptors in flight) when the
// first bytes could not go.
bool send_with_fd(int sock, const void* data, std::size_t n, int fd);
// An order, whole; false when the other end has gone.
bool send_order(int sock, const Order& o);
// The next order; false when the other end has gone or sent no order.
bool recv_order(int sock, Order* o);

}  // namespace pv::conv::wire
