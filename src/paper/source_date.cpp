// The creation date from SOURCE_DATE_EPOCH, in the forms PDF and PostScript
// carry it. Relies on gmtime_r and strftime; limits: 1970 to 9999, UTC.
#include "paper/source_date.h"

#include <cstdlib>
#include <ctime>

namespace paper {

namespace {

constexpr std::int64_t last_second = 253402300799;  // 9999-12-31T23:59:59Z

// Gives an empty string when the time cannot be broken down or the result does not fit in buf.
std::string formatted(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char buf[64];
    if (!::gmtime_r(&t, &tm) || std::strftime(buf, sizeof buf, format, &tm) == 0) return "";
    return buf;
}

}  // namespace

SourceDate source_date() {
    SourceDate d;
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value) return d;
    d.text = value;
    // Set before the checks, so a rejected value returns as malformed with its text kept.
    d.state = SourceDate::State::malformed;
    // Digits only rules out signs and spaces; at most 12 of them keeps strtoll from overflowing.
    if (d.text.empty() || d.text.size() > 12 || d.text.find_first_not_of("0123456789") != std::string::npos)
        return d;
    d.seconds = std::strtoll(value, nullptr, 10);
    // Twelve digits can still pass year 9999: 999999999999 stays malformed, though seconds holds
    // it.
    if (d.seconds <= last_second) d.state = SourceDate::State::set;
    return d;
}

std::string iso_date(std::int64_t seconds) { return formatted(seconds, "%Y-%m-%dT%H:%M:%SZ"); }

std::string dsc_date(std::int64_t seconds) { return formatted(seconds, "%a %b %e %H:%M:%S %Y"); }

std::string with_creation_date(std::string header, const std::string& date) {
    // The leading newline makes the key match only at the start of a line.
    static const std::string key = "\n%%CreationDate: ";
    const std::size_t end = header.find("\n%%EndComments");
    const std::size_t at = header.find(key);
    // A match after %%EndComments lies outside the header comments and is left alone.
    if (at == std::string::npos || (end != std::string::npos && at > end)) return header;
    const std::size_t from = at + key.size(), to = header.find('\n', from);
    if (to == std::string::npos) return header;
    return header.replace(from, to - from, date);
}

}  // namespace paper
