// The creation date a document carries: the time given by SOURCE_DATE_EPOCH
// (seconds since 1970, UTC), as reproducible builds set it, so that two runs
// give the same bytes. Relies on the C library's time functions; limits:
// dates from 1970 to the end of 9999.
#pragma once
#include <cstdint>
#include <string>

namespace paper {

struct SourceDate {
    enum class State { unset, set, malformed } state = State::unset;
    std::int64_t seconds = 0;
    std::string text;  // the variable's value, as given
};
// SOURCE_DATE_EPOCH as the environment gives it now.
SourceDate source_date();

// "2027-01-04T03:51:15Z", as cairo's PDF metadata takes a date.
std::string iso_date(std::int64_t seconds);
// "Mon Jan  4 03:51:15 2027", as cairo writes PostScript's %%CreationDate, in UTC.
std::string dsc_date(std::int64_t seconds);

// Replaces the date of the %%CreationDate comment in a PostScript header
// (the bytes up to %%EndComments) with date; the header unchanged when it has none.
std::string with_creation_date(std::string header, const std::string& date);

}  // namespace paper
