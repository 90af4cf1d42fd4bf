// The diagnostic log writer and guarded blocks under Wine: what lands in the
// file (layout, text mode, time, the error texts the system gives), what a
// guarded block returns for each step form, and that an unwritable log
// changes nothing for the caller.
//
// Test programs of one run share the Wine prefix and may run at the same
// time, so these tests point the writer at a log of their own through the
// seam; only DiagLogRealFile writes the real c:\qor.log, through a DLL's copy
// of the writer.
#include "DiagLog.h"
#include "DiagLogProbe.h"
#include "DiagLogSettings.h"
#include "GuardedBlock.h"
#include "HResultAssertions.h"
#include "TestPaths.h"

#include <windows.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

using ttxtest::HrText;

constexpr char kTestLog[] = "c:\\DiagLogTest.log";
constexpr char kMissingDir[] = "c:\\DiagLogTest-missing";
constexpr char kMissingFile[] = "c:\\DiagLogTest-no-such-file";
constexpr char kUnit[] = "DiagLogTest";  // this file: DiagLogTest.cpp
constexpr char kFixedTimeText[] = "Wed Jan 02 02:03:55 1980";
constexpr char kAsctimePattern[] = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}";

std::tm FixedTime() {
  std::tm time{};
  time.tm_year = 80;
  time.tm_mon = 0;
  time.tm_mday = 2;
  time.tm_hour = 2;
  time.tm_min = 3;
  time.tm_sec = 55;
  time.tm_wday = 3;
  return time;
}

std::string ExePath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length);
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Text mode stores every "\n" as CR LF.
std::string OnDisk(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One entry stamped by the fixed clock, as stored.
std::string Entry(const std::string& message) {
  return OnDisk(ExePath() + " - " + kFixedTimeText + "\n" + message);
}

std::string Hex8(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::string ComErrorLine(int line, HRESULT hr, const std::string& text, const std::string& label) {
  return std::string(kUnit) + ".cpp(" + std::to_string(line) + ") : error 0x" + Hex8(hr) + " '" +
         text + "'('(null)') - " + label + "\n";
}

// Checks an entry whose error text is the system's own (it differs between
// Windows and Wine): everything around the text is compared.
void ExpectComErrorEntry(const std::string& log, int line, HRESULT hr, const std::string& label) {
  const std::string withoutText = Entry(ComErrorLine(line, hr, "", label));
  const std::size_t cut = withoutText.find("''('") + 1;  // between the text's quotes
  const std::string front = withoutText.substr(0, cut);
  const std::string back = withoutText.substr(cut);
  EXPECT_TRUE(log.starts_with(front) && log.ends_with(back) &&
              log.size() > front.size() + back.size())
      << "got:      " << log << "expected: " << front << "<text>" << back;
}

std::string UnhandledLine(int line, const std::string& label) {
  return std::string(kUnit) + ".cpp(" + std::to_string(line) + ") : *** Unhandled Exception - " +
         label + "\n";
}

// The system's own message for `code` with its CR LF taken off.
std::string SystemTextWithoutBreak(HRESULT code) {
  char text[1024];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  if (length < 2 || text[length - 2] != '\r' || text[length - 1] != '\n') {
    return "<no system text ending in CR LF for " + HrText(code) + ">";
  }
  return std::string(text, length - 2);
}

// Local time from the C runtime's own clock and strftime, in asctime layout.
std::string CrtLocalTimeText() {
  const std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
  return text;
}

HRESULT ReturnHr(HRESULT hr) { return hr; }

BOOL FailWithLastError(DWORD error) {
  SetLastError(error);
  return FALSE;
}

void ThrowRuntimeError() { throw std::runtime_error("not a COM error"); }

// Points this program's writer at its own log, stamped by a fixed clock, with
// no log left over from an earlier test; restores the product settings after.
class WithTestLog : public testing::Test {
 protected:
  void SetUp() override {
    m_saved = DiagLogTestSeam();
    DiagLogTestSeam().path = kTestLog;
    DiagLogTestSeam().localTime = FixedTime;
    DeleteFileA(kTestLog);
  }
  void TearDown() override {
    DeleteFileA(kTestLog);
    DiagLogTestSeam() = m_saved;
  }

  static std::string Log() { return ttxtest::ReadWholeFile(kTestLog); }

 private:
  DiagLogSettings m_saved;
};

// ---- Writer --------------------------------------------------------------------------

using DiagLogWriter = WithTestLog;

TEST_F(DiagLogWriter, EntryIsProgramPathDashTimeThenMessageInTextMode) {
  ASSERT_TRUE(ExePath().ends_with("\\DiagLogTest.exe")) << ExePath();
  QorLog("CTeletext::TeletextData ST_BUFFER_OVERFLOW\n");
  EXPECT_EQ(Log(), OnDisk(ExePath() + " - Wed Jan 02 02:03:55 1980\n"
                                      "CTeletext::TeletextData ST_BUFFER_OVERFLOW\n"));
}

TEST_F(DiagLogWriter, EntriesAppendToWhatIsThereWithTheFormatExpanded) {
  std::FILE* file = std::fopen(kTestLog, "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("earlier entry\r\n", file);
  std::fclose(file);

  QorLog("%s(%d) : %08X\n", "unit", 42, 0xBEEFu);
  QorLog("second %s\n", "%d");
  EXPECT_EQ(Log(), "earlier entry\r\n" + Entry("unit(42) : 0000BEEF\n") + Entry("second %d\n"));
}

TEST_F(DiagLogWriter, EntryCarriesTheLocalTime) {
  DiagLogTestSeam().localTime = DiagLogSettings{}.localTime;
  // Retry when the second ticks over between the two readings around the write.
  std::string before, after;
  for (int attempt = 0; attempt < 5; ++attempt) {
    DeleteFileA(kTestLog);
    before = CrtLocalTimeText();
    QorLog("clock\n");
    after = CrtLocalTimeText();
    if (before == after) break;
  }
  ASSERT_EQ(before, after) << "the clock ticked during every attempt";
  ASSERT_TRUE(std::regex_match(before, std::regex(kAsctimePattern))) << before;
  EXPECT_EQ(Log(), OnDisk(ExePath() + " - " + before + "\nclock\n"));
}

TEST_F(DiagLogWriter, UnwritableLogIsDroppedWithoutTroublingTheCaller) {
  RemoveDirectoryA(kMissingDir);
  ASSERT_FALSE(FileExists(kMissingDir));
  const std::string path = std::string(kMissingDir) + "\\qor.log";
  DiagLogTestSeam().path = path;

  QorLog("lost %d\n", 1);
  CGuardedBlock block(kUnit);
  const HRESULT hr = block.Run([&] { QOR_FAIL(block, E_UNEXPECTED); });

  EXPECT_EQ(HrText(hr), "0x8000FFFF");
  EXPECT_FALSE(FileExists(path.c_str()));
  EXPECT_FALSE(FileExists(kMissingDir));
}

// The one test on the product path: a DLL's copy of the writer, left at its
// product settings, names the executable that loaded it.  Other programs of
// the run may be writing c:\qor.log too, so the file is neither removed nor
// compared whole: the entry is found by a marker of this process.
TEST(DiagLogRealFile, LibraryCopyWritesQorLogNamingTheExecutable) {
  const std::string marker = "DiagLogTest probe, process " + std::to_string(GetCurrentProcessId());
  DiagLogProbeWrite(marker.c_str());

  const std::string log = ttxtest::ReadWholeFile(kQorLogPath);
  const std::size_t at = log.rfind("\r\n" + marker + "\r\n");
  ASSERT_NE(at, std::string::npos) << "no entry for \"" << marker << "\" in:\n" << log;
  const std::size_t previous = at == 0 ? std::string::npos : log.rfind("\r\n", at - 1);
  const std::size_t start = previous == std::string::npos ? 0 : previous + 2;
  const std::string header = log.substr(start, at - start);
  const std::string prefix = ExePath() + " - ";
  ASSERT_TRUE(header.starts_with(prefix)) << header;
  EXPECT_TRUE(std::regex_match(header.substr(prefix.size()), std::regex(kAsctimePattern))) << header;
}

// ---- Guarded blocks ---------------------------------------------------------------------

using GuardedBlock = WithTestLog;

TEST_F(GuardedBlock, FailedHresultStepLogsCodeTextAndLabel) {
  struct Case {
    const char* what;
    HRESULT hr;
    std::string text;
  };
  const Case cases[] = {
      {"system text", HRESULT(0x80070002), SystemTextWithoutBreak(HRESULT(0x80070002))},
      {"VFW_E_ADVISE_ALREADY_SET, no system text", HRESULT(0x80040236), "IDispatch error #54"},
      {"IDispatch range start", HRESULT(0x80040200), "Unknown error 0x80040200"},
      {"below the IDispatch range", HRESULT(0x800401FF), "Unknown error 0x800401FF"},
      {"above the IDispatch range", HRESULT(0x80050001), "Unknown error 0x80050001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(kTestLog);
    bool ranOn = false;
    int line = 0;
    CGuardedBlock block(kUnit);
    const HRESULT hr = block.Run([&] {
      line = __LINE__; QOR_STEP_HR(block, ReturnHr(c.hr));
      ranOn = true;
    });
    EXPECT_HR(hr, c.hr);
    EXPECT_FALSE(ranOn) << "a step after the failing one ran";
    EXPECT_EQ(Log(), Entry(ComErrorLine(line, c.hr, c.text, "ReturnHr(c.hr)")));
  }
}

TEST_F(GuardedBlock, SuccessCodesPassAndNothingIsLogged) {
  CGuardedBlock block(kUnit);
  HRESULT stepResult = E_FAIL;
  EXPECT_EQ(HrText(block.Run([&] { stepResult = QOR_STEP_HR(block, ReturnHr(S_FALSE)); })), "0x00000000");
  EXPECT_EQ(HrText(stepResult), "0x00000001");
  EXPECT_EQ(HrText(block.Run([&] { return QOR_STEP_HR(block, ReturnHr(S_FALSE)); })), "0x00000001");
  EXPECT_FALSE(FileExists(kTestLog));
}

TEST_F(GuardedBlock, FixedFailureIsLabelledWithTheCodeName) {
  bool ranOn = false;
  int line = 0;
  CGuardedBlock block(kUnit);
  const HRESULT hr = block.Run([&] {
    line = __LINE__; QOR_FAIL(block, VFW_E_ADVISE_ALREADY_SET);
    ranOn = true;
  });
  EXPECT_EQ(HrText(hr), "0x80040236");
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(Log(), Entry(ComErrorLine(line, hr, "IDispatch error #54", "VFW_E_ADVISE_ALREADY_SET")));
}

TEST_F(GuardedBlock, Win32StepRaisesTheLastErrorOnlyWhenItIsAnError) {
  // Zero result with last error 0: passes, and the block goes on.
  {
    CGuardedBlock block(kUnit);
    bool ranOn = false;
    const HRESULT hr = block.Run([&] {
      EXPECT_EQ(QOR_STEP_WIN32(block, FailWithLastError(0)), FALSE);
      ranOn = true;
    });
    EXPECT_EQ(HrText(hr), "0x00000000");
    EXPECT_TRUE(ranOn);
    EXPECT_FALSE(FileExists(kTestLog));
  }
  // Non-zero result: passes whatever stale last error the thread holds, and
  // the step's value is the call's result.
  {
    CGuardedBlock block(kUnit);
    HMODULE module = nullptr;
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(HrText(block.Run([&] { module = QOR_STEP_WIN32(block, GetModuleHandleA(nullptr)); })),
              "0x00000000");
    EXPECT_EQ(module, GetModuleHandleA(nullptr));
    EXPECT_FALSE(FileExists(kTestLog));
  }
  // A real call failing with ERROR_FILE_NOT_FOUND raises 0x80070002.
  {
    CGuardedBlock block(kUnit);
    int line = 0;
    const HRESULT hr = block.Run([&] { line = __LINE__; QOR_STEP_WIN32(block, DeleteFileA(kMissingFile)); });
    EXPECT_EQ(HrText(hr), "0x80070002");
    EXPECT_EQ(Log(), Entry(ComErrorLine(line, hr, SystemTextWithoutBreak(hr), "DeleteFileA(kMissingFile)")));
  }
  // A last error that already is an HRESULT is raised unchanged.
  {
    DeleteFileA(kTestLog);
    CGuardedBlock block(kUnit);
    const HRESULT hr = block.Run([&] { QOR_STEP_WIN32(block, FailWithLastError(0x80040236)); });
    EXPECT_EQ(HrText(hr), "0x80040236");
  }
}

TEST_F(GuardedBlock, NullPointerStepRaisesEPointer) {
  IUnknown* const present = reinterpret_cast<IUnknown*>(0x1000);
  IUnknown* const missing = nullptr;
  CGuardedBlock block(kUnit);
  IUnknown* seen = nullptr;
  int line = 0;
  const HRESULT hr = block.Run([&] {
    seen = QOR_STEP_PTR(block, present);
    line = __LINE__; QOR_STEP_PTR(block, missing);
  });
  EXPECT_EQ(seen, present);
  EXPECT_EQ(HrText(hr), "0x80004003");
  ExpectComErrorEntry(Log(), line, hr, "missing");
}

TEST_F(GuardedBlock, OtherExceptionsLogTheRunningStepAndReturnEFail) {
  // Thrown by the step itself.
  {
    CGuardedBlock block(kUnit);
    int line = 0;
    const HRESULT hr = block.Run([&] { line = __LINE__; QOR_STEP_HR(block, (ThrowRuntimeError(), S_OK)); });
    EXPECT_EQ(HrText(hr), "0x80004005");
    EXPECT_EQ(Log(), Entry(UnhandledLine(line, "(ThrowRuntimeError(), S_OK)")));
  }
  // Not a std::exception, thrown after a step succeeded: the last step's label stays.
  {
    DeleteFileA(kTestLog);
    CGuardedBlock block(kUnit);
    int line = 0;
    const HRESULT hr = block.Run([&] {
      line = __LINE__; QOR_STEP_HR(block, ReturnHr(S_OK));
      throw 42;
    });
    EXPECT_EQ(HrText(hr), "0x80004005");
    EXPECT_EQ(Log(), Entry(UnhandledLine(line, "ReturnHr(S_OK)")));
  }
  // Before any step: the block's own line and the initial label.
  {
    DeleteFileA(kTestLog);
    CGuardedBlock block(kUnit); const int line = __LINE__;
    const HRESULT hr = block.Run([] { ThrowRuntimeError(); });
    EXPECT_EQ(HrText(hr), "0x80004005");
    EXPECT_EQ(Log(), Entry(UnhandledLine(line, "QorTry ...")));
  }
}

}  // namespace
