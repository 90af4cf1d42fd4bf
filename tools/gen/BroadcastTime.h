// Calendar arithmetic for the generated service's clock: the date and time
// in the page headers and the Modified Julian Date and UTC of packet 8/30.
// Times are whole seconds since 1970-01-01 00:00:00 UTC; the generator
// broadcasts UTC with a local offset of zero.
#pragma once

#include <cstdint>
#include <string>

namespace ttx::gen {

struct CivilTime {
  int year = 1970;
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 4;  // 0 Sunday - 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

CivilTime CivilFromUnix(int64_t seconds);

// Day number counted from 17 November 1858, as packet 8/30 carries it.
int64_t ModifiedJulianDay(int64_t seconds);

// Parses "YYYY-MM-DD HH:MM:SS" (a 'T' may stand for the space) for years
// 1970-2099.  false for any other text or an impossible date or time.
bool ParseCivilTime(const std::string& text, int64_t* seconds);

// "Wed 05 Jun" and "12:34:56", as the page headers show them.
std::string HeaderDate(const CivilTime& time);
std::string HeaderClock(const CivilTime& time);

}  // namespace ttx::gen
