// Text rules of the diagnostic log: the asctime layout (against the C
// library's strftime over 120 years), entry composition, the HRESULT for a
// last-error value, the error text chosen for an HRESULT and the guarded
// block's two messages.
#include "DiagLogText.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace ttx::diaglog {
namespace {

std::tm MakeTime(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_wday = weekday;
  return time;
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  return text;
}

// ---- Time stamp ----------------------------------------------------------------

TEST(AsctimeText, KnownTimes) {
  struct Case {
    const char* what;
    std::tm time;
    const char* expected;
  };
  const Case cases[] = {
      {"single-digit day is zero-padded", MakeTime(1980, 1, 2, 2, 3, 55, 3),
       "Wed Jan 02 02:03:55 1980\n"},
      {"last second of a year", MakeTime(2000, 12, 31, 23, 59, 59, 0),
       "Sun Dec 31 23:59:59 2000\n"},
      {"midnight of a leap day", MakeTime(2020, 2, 29, 0, 0, 0, 6), "Sat Feb 29 00:00:00 2020\n"},
      {"five-digit year in full", MakeTime(10000, 1, 1, 0, 0, 0, 6), "Sat Jan 01 00:00:00 10000\n"},
      {"weekday past Saturday", MakeTime(2001, 6, 15, 12, 0, 0, 7), "??? Jun 15 12:00:00 2001\n"},
      {"negative weekday", MakeTime(2001, 6, 15, 12, 0, 0, -1), "??? Jun 15 12:00:00 2001\n"},
      {"month past December", MakeTime(2001, 13, 15, 12, 0, 0, 5), "Fri ??? 15 12:00:00 2001\n"},
      {"negative month", MakeTime(2001, 0, 15, 12, 0, 0, 5), "Fri ??? 15 12:00:00 2001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AsctimeText(c.time), c.expected);
  }
}

// The C library's "%a %b %d %H:%M:%S %Y" is the same layout; walk 1970-2090
// in steps that are not a whole number of days or hours, so every weekday,
// month, day and hour comes up.
TEST(AsctimeText, MatchesStrftimeOverTheYears) {
  constexpr std::int64_t kStep = 86400 * 3 + 3600 * 5 + 60 * 7 + 11;
  constexpr std::int64_t kEnd = std::int64_t{120} * 365 * 86400;
  for (std::int64_t seconds = 0; seconds < kEnd; seconds += kStep) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    const std::tm time = *std::gmtime(&when);
    char expected[64];
    ASSERT_NE(std::strftime(expected, sizeof expected, "%a %b %d %H:%M:%S %Y\n", &time), 0u);
    ASSERT_EQ(AsctimeText(time), expected) << "at " << seconds << " s after 1970";
  }
}

// ---- Entry -----------------------------------------------------------------------

TEST(FormatText, ExpandsArgumentsOfAnyLength) {
  EXPECT_EQ(Format("plain\n"), "plain\n");
  EXPECT_EQ(Format(""), "");
  EXPECT_EQ(Format("%s(%d) %08X %%\n", "unit", -7, 0xBEEFu), "unit(-7) 0000BEEF %\n");
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(LogEntryText, PathDashTimeThenMessage) {
  const std::tm time = MakeTime(1980, 1, 2, 2, 3, 55, 3);
  EXPECT_EQ(LogEntryText("C:\\Program Files\\lumiproxy.exe", time,
                         "CTeletext::TeletextData ST_BUFFER_OVERFLOW\n"),
            "C:\\Program Files\\lumiproxy.exe - Wed Jan 02 02:03:55 1980\n"
            "CTeletext::TeletextData ST_BUFFER_OVERFLOW\n");
  // A path is text, not a format: a folder named "100%s" stays as it is.
  EXPECT_EQ(LogEntryText("C:\\100%s %d%n\\a.exe", time, "m\n"),
            "C:\\100%s %d%n\\a.exe - Wed Jan 02 02:03:55 1980\nm\n");
}

// ---- HRESULTs ----------------------------------------------------------------------

TEST(HresultFromLastError, PositiveValuesGetTheWin32Facility) {
  struct Case {
    std::uint32_t lastError;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 0},                             // no error: a success code
      {1, 0x80070001u},                   // smallest positive value
      {2, 0x80070002u},                   // ERROR_FILE_NOT_FOUND
      {0x12345u, 0x80072345u},            // only the low 16 bits are kept
      {0x7FFFFFFFu, 0x8007FFFFu},         // largest positive value
      {0x80000000u, 0x80000000u},         // smallest negative value: unchanged
      {0x80004005u, 0x80004005u},         // an HRESULT stored as last error
      {0xFFFFFFFFu, 0xFFFFFFFFu},         // -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "last error 0x" << std::hex << c.lastError);
    EXPECT_EQ(static_cast<std::uint32_t>(HresultFromLastError(c.lastError)), c.expected);
  }
}

TEST(ErrorText, FirstRuleThatAppliesWins) {
  struct Case {
    const char* what;
    std::uint32_t hr;
    const char* systemText;  // null: the system has no text
    const char* expected;
  };
  const Case cases[] = {
      {"system text loses its CR LF", 0x80070002u, "File not found.\r\n", "File not found."},
      {"system text loses a lone LF", 0x80070002u, "File not found.\n", "File not found."},
      {"only one line break goes", 0x80070002u, "Two\r\nlines\r\n\r\n", "Two\r\nlines\r\n"},
      {"a trailing CR alone stays", 0x80070002u, "text\r", "text\r"},
      {"system text without break", 0x80070002u, "text", "text"},
      {"system text wins in the IDispatch range", 0x80040236u, "Advise already set.\r\n",
       "Advise already set."},
      {"IDispatch range start is unknown", 0x80040200u, nullptr, "Unknown error 0x80040200"},
      {"first IDispatch number", 0x80040201u, nullptr, "IDispatch error #1"},
      {"VFW_E_ADVISE_ALREADY_SET", 0x80040236u, nullptr, "IDispatch error #54"},
      {"last IDispatch number", 0x8004FFFFu, nullptr, "IDispatch error #65023"},
      {"just below the range", 0x800401FFu, nullptr, "Unknown error 0x800401FF"},
      {"just above the range", 0x80050000u, nullptr, "Unknown error 0x80050000"},
      {"success code, no padding", 0x00000001u, nullptr, "Unknown error 0x1"},
      {"zero", 0x00000000u, nullptr, "Unknown error 0x0"},
      {"E_UNEXPECTED", 0x8000FFFFu, nullptr, "Unknown error 0x8000FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorText(static_cast<std::int32_t>(c.hr), c.systemText), c.expected);
  }
}

// ---- Guarded block messages ----------------------------------------------------------

TEST(GuardedBlockMessages, ComErrorNamesUnitFileLineCodeTextAndLabel) {
  EXPECT_EQ(ComErrorMessage("DumpFileTeletext", 57, static_cast<std::int32_t>(0x80070002u),
                            "File not found.",
                            "m_hThread = ::CreateThread( NULL, 0, StartProc, this, 0, &m_ThreadID )"),
            "DumpFileTeletext.cpp(57) : error 0x80070002 'File not found.'('(null)') - "
            "m_hThread = ::CreateThread( NULL, 0, StartProc, this, 0, &m_ThreadID )\n");
  // Eight hex digits always; texts and labels are printed, never expanded.
  EXPECT_EQ(ComErrorMessage("VbiSink", 0, 1, "100% %s", "Format(\"%d\")"),
            "VbiSink.cpp(0) : error 0x00000001 '100% %s'('(null)') - Format(\"%d\")\n");
}

TEST(GuardedBlockMessages, UnhandledExceptionNamesUnitFileLineAndLabel) {
  EXPECT_EQ(UnhandledExceptionMessage("Surrogate", 120, "QorTry ..."),
            "Surrogate.cpp(120) : *** Unhandled Exception - QorTry ...\n");
  EXPECT_EQ(UnhandledExceptionMessage("TeletextSurrogate", 9, "%s%n"),
            "TeletextSurrogate.cpp(9) : *** Unhandled Exception - %s%n\n");
}

}  // namespace
}  // namespace ttx::diaglog
