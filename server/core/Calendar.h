// Gregorian calendar arithmetic over a count of days since 1970-01-01: the
// generator turns its clock into the dates it broadcasts, the viewer turns
// the broadcast Modified Julian Date back into a date.  Portable.
#pragma once

#include <cstdint>

namespace ttx {

// Day 0 of the Modified Julian Date is 17 November 1858; 1970-01-01 is 40587.
inline constexpr int64_t kMjdOfUnixEpoch = 40587;

struct CivilDate {
  int64_t year = 1970;
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 4;  // 0 Sunday - 6 Saturday
};

// The proleptic Gregorian date of day `days` (0 = 1970-01-01, negative
// before it).
CivilDate CivilFromDays(int64_t days);
// The inverse for a valid date; a day past the end of its month counts on
// into the next month.
int64_t DaysFromCivil(int64_t year, int month, int day);

int64_t FloorDiv(int64_t a, int64_t b);

}  // namespace ttx
