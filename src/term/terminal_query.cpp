// The terminal query: sends it, reads the answer within a time limit, and keeps
// every other byte as keys, in order, also when the answer comes late. Relies on
// POSIX poll, read, write and TIOCGWINSZ; limits: only the forms asked for are answers.
#include "term/terminal_query.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace term {

const char query_bytes[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t\x1b[?2;1S\x1b[c";

namespace {

// How long and how large an answer cut short may be: a terminal writes an
// answer at the line's pace (a millisecond a byte at 9600 baud), a person
// typing leaves longer gaps.
constexpr long long answer_gap_ms = 200;
constexpr long long answer_life_ms = 1000;
constexpr std::size_t answer_most_bytes = 512;

// The numbers of a CSI sequence's parameters ("62;4" gives 62 and 4); the
// sub-parameters after a colon ("4:2") belong to theirs and are skipped.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out(1, 0);
    bool sub = false;
    for (const char c : params) {
        if (c == ';') {
            out.push_back(0);
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (!sub && c >= '0' && c <= '9' && out.back() < 100000) {
            out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

enum class Scan { answer, not_answer, short_of_bytes };

// The kitty graphics answer: ESC _ G ... ESC backslash, b[i] its ESC.
Scan scan_kitty(std::string_view b, std::size_t i, Reply* r, std::size_t* len) {
    if (i + 2 >= b.size()) return Scan::short_of_bytes;
    if (b[i + 2] != 'G') return Scan::not_answer;
    const std::size_t end = b.find("\x1b\\", i + 3);
    if (end == std::string_view::npos) return Scan::short_of_bytes;
    const std::string_view body = b.substr(i + 3, end - i - 3);
    const std::size_t semi = body.find(';');
    if (semi != std::string_view::npos && body.substr(semi + 1) == "OK") r->answer.kitty = true;
    *len = end + 2 - i;
    return Scan::answer;
}

// Looks at the sequence at b[i] (an ESC): an answer it takes into *r (with
// its length in *len), something else (a key's sequence), or cut short by
// the end of b. A CSI sequence is ESC [, parameter bytes (0x30-0x3F),
// intermediate bytes (0x20-0x2F) and a final byte (0x40-0x7E).
Scan scan_answer(std::string_view b, std::size_t i, Reply* r, std::size_t* len) {
    if (i + 1 >= b.size()) return Scan::short_of_bytes;
    if (b[i + 1] == '_') return scan_kitty(b, i, r, len);
    if (b[i + 1] != '[') return Scan::not_answer;
    std::size_t k = i + 2;
    while (k < b.size() && b[k] >= 0x30 && b[k] <= 0x3F) ++k;
    const std::size_t params_end = k;
    while (k < b.size() && b[k] >= 0x20 && b[k] <= 0x2F) ++k;
    if (k - i > 96) return Scan::not_answer;
    if (k >= b.size()) return Scan::short_of_bytes;
    const char final_byte = b[k];
    if (final_byte < 0x40 || final_byte > 0x7E) return Scan::not_answer;
    std::string_view params = b.substr(i + 2, params_end - i - 2);
    const std::string_view between = b.substr(params_end, k - params_end);
    char mark = 0;  // a private parameter's leading ? > =
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=')) {
        mark = params[0];
        params.remove_prefix(1);
    }
    const std::vector<int> n = numbers(params);
    if (mark == '?' && final_byte == 'c' && between.empty()) {  // the device attributes
        r->answer.answered = true;
        for (std::size_t j = 1; j < n.size(); ++j)
            if (n[j] == 4) r->answer.sixel = true;
        r->complete = true;
    } else if ((mark == '>' || mark == '=') && final_byte == 'c') {
        // The secondary and tertiary device attributes: answers unasked.
    } else if (final_byte == 'y' && between == "$") {
        // A mode report (DECRPM): an answer unasked.
    } else if (mark == '?' && final_byte == 'S' && n.size() >= 2 && between.empty()) {
        if (n[0] == 2 && n.size() == 4 && n[1] == 0) {  // XTSMGRAPHICS: the largest sixel image
            r->graphics_w = n[2];
            r->graphics_h = n[3];
        }  // else a refusal, or another item's answer, an answer all the same
    } else if (!mark && final_byte == 't' && between.empty() && n.size() == 3 &&
               (n[0] == 6 || n[0] == 4 || n[0] == 8)) {
        if (n[0] != 8) {  // 8: the text area in cells, not asked
            (n[0] == 6 ? r->cell_h : r->area_h) = n[1];
            (n[0] == 6 ? r->cell_w : r->area_w) = n[2];
        }
    } else {
        return Scan::not_answer;
    }
    *len = k + 1 - i;
    return Scan::answer;
}

}  // namespace

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void write_all(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

bool write_within(const char* p, std::size_t n, int limit_ms) {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    const long long deadline = now_ms() + limit_ms;
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        const long long left = deadline - now_ms();
        if (left <= 0 || (w < 0 && errno != EAGAIN && errno != EINTR)) break;
        // The terminal is busy (its output stopped, or another write of ours
        // holding it): a while, then again.
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(std::min(left, 20LL)));
    }
    ::fcntl(STDOUT_FILENO, F_SETFL, flags);
    return n == 0;
}

Reply parse_reply(const std::string& bytes, bool at_end, std::size_t* pending) {
    Reply r;
    *pending = 0;
    const std::string_view b = bytes;
    for (std::size_t i = 0; i < b.size();) {
        std::size_t len = 0;
        const Scan s = b[i] == '\x1b' ? scan_answer(b, i, &r, &len) : Scan::not_answer;
        if (s == Scan::answer) {
            i += len;
        } else if (s == Scan::short_of_bytes && !at_end) {
            *pending = b.size() - i;
            break;
        } else {
            r.keys.push_back(b[i++]);
        }
    }
    return r;
}

std::string AnswerSieve::sift(std::string_view bytes, bool ended, long long now) {
    if (now < 0) now = now_ms();
    std::string keys = expire(now);
    const std::size_t before = held.size();
    held.append(bytes);
    std::size_t pending = 0;
    Reply got = parse_reply(held, false, &pending);
    // A held start that goes on has its first byte's time; a new one, now.
    if (pending > 0 && held.size() - pending >= before) held_since = now;
    if (!bytes.empty()) last_byte = now;
    held.erase(0, held.size() - pending);
    keys += got.keys;
    if (held.size() > answer_most_bytes || ended) keys += expire(now, true);
    Reply& r = reply;
    r.answer.answered = r.answer.answered || got.answer.answered;
    r.answer.sixel = r.answer.sixel || got.answer.sixel;
    r.answer.kitty = r.answer.kitty || got.answer.kitty;
    if (got.cell_w) {
        r.cell_w = got.cell_w;
        r.cell_h = got.cell_h;
    }
    if (got.area_w) {
        r.area_w = got.area_w;
        r.area_h = got.area_h;
    }
    if (got.graphics_w) {
        r.graphics_w = got.graphics_w;
        r.graphics_h = got.graphics_h;
    }
    done = r.complete = r.complete || got.complete;
    return keys;
}

std::string AnswerSieve::expire(long long now, bool force) {
    if (held.empty() || (!force && now < due())) return {};
    std::string keys = held == "\x1b" ? held : std::string();
    held.clear();
    return keys;
}

long long AnswerSieve::due() const {
    if (held.empty()) return -1;
    return std::min(last_byte + answer_gap_ms, held_since + answer_life_ms);
}

Reply ask_terminal(int limit_ms, AnswerSieve* sieve) {
    write_all(query_bytes, sizeof query_bytes - 1);
    const long long deadline = now_ms() + limit_ms;
    std::string keys;
    while (!sieve->done) {
        const long long now = now_ms();
        const long long left = deadline - now;
        if (left <= 0) break;
        const long long due = sieve->due();
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(due >= 0 ? std::min(left, std::max(0LL, due - now)) : left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && due >= 0) {  // what was held has had its time
            keys += sieve->expire(now_ms());
            continue;
        }
        if (ready <= 0 || !(p.revents & POLLIN)) break;
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            keys += sieve->sift({}, true);
            break;
        }
        keys += sieve->sift(std::string_view(buf, static_cast<std::size_t>(n)), false);
    }
    Reply r = sieve->reply;
    r.keys = std::move(keys);
    return r;
}

Size terminal_size() {
    Size s;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        s.cols = ws.ws_col;
        s.rows = ws.ws_row;
        s.width = ws.ws_xpixel;
        s.height = ws.ws_ypixel;
    }
    return s;
}

}  // namespace term
