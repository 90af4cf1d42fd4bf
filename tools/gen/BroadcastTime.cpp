// Calendar arithmetic for the generated service's clock, over the
// Gregorian day count of Calendar.h.
#include "BroadcastTime.h"

#include <cstdio>

#include "Calendar.h"

namespace ttx::gen {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The number in text[first, first + count), which MUST be all digits, else -1.
int Digits(const std::string& text, size_t first, size_t count) {
  // The caller checks bounds: ParseCivilTime has already checked the length, so every index is
  // inside the text. "2024" at 0 for 4 gives 2024.
  int value = 0;
  for (size_t i = first; i < first + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

CivilTime CivilFromUnix(int64_t seconds) {
  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  // The seconds left after whole days: 3725 gives hour 1, minute 2, second 5.
  const int64_t secondOfDay = seconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  CivilTime time;
  time.year = static_cast<int>(date.year);
  time.month = date.month;
  time.day = date.day;
  time.weekday = date.weekday;
  time.hour = static_cast<int>(secondOfDay / 3600);
  time.minute = static_cast<int>(secondOfDay / 60 % 60);
  time.second = static_cast<int>(secondOfDay % 60);
  return time;
}

// Whole days since 1970 shifted by the Modified Julian Day of 1970-01-01 from Calendar.h.
int64_t ModifiedJulianDay(int64_t seconds) { return FloorDiv(seconds, kSecondsPerDay) + kMjdOfUnixEpoch; }

bool ParseCivilTime(const std::string& text, int64_t* seconds) {
  // "YYYY-MM-DD HH:MM:SS": the separators at fixed places, digits elsewhere.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
      text[13] != ':' || text[16] != ':') {
    return false;
  }
  // A non-digit field gives -1, which the range checks below reject.
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2);
  const int minute = Digits(text, 14, 2);
  const int second = Digits(text, 17, 2);
  // Only day >= 1 is checked here; "2023-02-30 10:00:00" passes these checks and is then rejected
  // by the round trip below.
  if (year < 1970 || year > 2099 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return false;
  }
  const int64_t days = DaysFromCivil(year, month, day);
  // A day past the end of its month comes back as another date.
  const CivilTime check = CivilFromUnix(days * kSecondsPerDay);
  if (check.day != day || check.month != month) return false;
  *seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return true;
}

std::string HeaderDate(const CivilTime& time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[16];
  // Weekday 3, day 5 and month 6 give "Wed 05 Jun"; month is 1-based, hence the - 1.
  std::snprintf(text, sizeof text, "%s %02d %s", kDays[time.weekday], time.day, kMonths[time.month - 1]);
  return text;
}

std::string HeaderClock(const CivilTime& time) {
  char text[16];
  // Hour 12, minute 34 and second 56 give "12:34:56".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

}  // namespace ttx::gen
