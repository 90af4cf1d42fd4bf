// The dump-file packet source under Wine: the records of the file named by
// the registry arrive in order and start again after the last, every way the
// registry value or the file can be wrong gets its HRESULT or logged worker
// error, and the advise contract holds (second Advise refused, Unadvise
// always S_OK, a new worker after Unadvise, references released).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcquisitionKey.h"
#include "ComModule.h"
#include "ComPtr.h"
#include "DumpFileBytes.h"
#include "DumpFileTeletext.h"
#include "HResultAssertions.h"
#include "RecordingNotify.h"
#include "RegKey.h"
#include "SourceTestSupport.h"
#include "TvTuner.h"

namespace {

using ttxtest::DumpBytes;
using ttxtest::DumpFileBytes;

// Unit name the source's log entries carry; Entries and WaitForEntries count only entries of this
// unit with a given code and label.
constexpr char kUnit[] = "DumpFileTeletext";
// Log file the fixture's CScopedTestLog reads. Entries pile up in it across the cases of one test,
// so counts in the case tables grow by one per case.
constexpr char kLogPath[] = "c:\\ProxySourcesTest-dump.log";
// Timeout for every WaitForCalls and WaitForEntries below.
constexpr DWORD kPatience = 10000;  // ms: generous on a loaded machine; never reached when all is well

// One record of a dump file. The delivered frame is compared against DumpFrameBytes(stamp, rows),
// so the stamp makes each record's bytes recognisable.
struct RecordSpec {
  uint32_t stamp;
  int16_t rows;
};

// Header first, then one record per spec in the given order. For example, {{0, 2}, {20, 3}} gives
// a header followed by a 2-row and a 3-row record.
DumpFileBytes FileOf(const std::vector<RecordSpec>& records) {
  DumpFileBytes file;
  file.Header();
  for (const RecordSpec& r : records) file.Record(r.stamp, r.rows);
  return file;
}

// Checks that `calls` are the file's records in order, starting again after
// the last, each an ST_OK frame.
void ExpectRecordsInOrder(const std::vector<CRecordingNotify::Call>& calls, const std::vector<RecordSpec>& records,
                          size_t count) {
  // Stops before the loop below can index past the recorded calls.
  ASSERT_GE(calls.size(), count);
  for (size_t i = 0; i < count; ++i) {
    // The index wraps, so the replay's restart is checked too. With 3 records and a count of 8,
    // calls 3 to 7 are compared with records 0, 1, 2, 0, 1. `records` must not be empty.
    const RecordSpec& r = records[i % records.size()];
    SCOPED_TRACE(testing::Message() << "call " << i << ", record stamped " << r.stamp);
    EXPECT_EQ(calls[i].rows, r.rows);
    EXPECT_TRUE(calls[i].framePresent);
    EXPECT_EQ(calls[i].status, ST_OK);
    EXPECT_EQ(calls[i].bytes, ttxtest::DumpFrameBytes(r.stamp, r.rows));
  }
}

// Each test gets a fresh source, a fresh recording notify and no Dump File value. TearDown then
// checks that the module lock and the notify references are back where they started.
class DumpFileTeletextTest : public testing::Test {
 public:  // the case tables below reach the helpers through the fixture
  void SetUp() override {
    // Paired with CoUninitialize in TearDown. Each test joins the multithreaded apartment.
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(m_key.Create(HKEY_LOCAL_MACHINE, kAcquisitionKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // Clears any value left by an earlier test. Tests that need a file name one through UseFile or
    // SetDumpFileValue.
    RegDeleteValueW(m_key.Get(), kDumpFileValue);
    // Taken before Create, so the live source's one module lock can be checked here and its
    // absence checked in TearDown.
    m_locksBefore = ttx::com::ModuleLockCount();
    ASSERT_HR(CDumpFileTeletext::Create(m_source.Receive()), S_OK);
    EXPECT_EQ(ttx::com::ModuleLockCount(), m_locksBefore + 1) << "a live source holds the module";
    // The fixture's reference is the baseline: Refs() is 1 while unadvised and 2 while the source
    // holds the notify.
    m_notify.Attach(new CRecordingNotify());
  }

  void TearDown() override {
    // Null when a test has already released the source itself, as
    // DestructionWhilePlayingStopsTheWorker does.
    if (m_source) {
      EXPECT_HR(m_source->Unadvise(), S_OK);
      // A count of 0 shows the fixture held the last reference, so the module lock check below is
      // meaningful.
      EXPECT_EQ(m_source.Detach()->Release(), 0u);
    }
    EXPECT_EQ(ttx::com::ModuleLockCount(), m_locksBefore);
    EXPECT_EQ(m_notify->Refs(), 1u) << "the source kept a reference to the notify interface";
    RegDeleteValueW(m_key.Get(), kDumpFileValue);
    CoUninitialize();
  }

  void SetDumpFileValue(const std::wstring& path) {
    // The size includes the terminating null. L"" gives 2 bytes, which is the "empty name" case
    // the source must refuse.
    ASSERT_EQ(RegSetValueExW(m_key.Get(), kDumpFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // Writes `bytes` to a scratch file and names it in the registry.
  void UseFile(const std::string& name, const DumpBytes& bytes) {
    // Kept so that FileClosed can try to delete this file later.
    m_path = ttxtest::WriteScratchFile("dumpsource-" + name, bytes);
    SetDumpFileValue(m_path);
  }

  // Whether the file of the last UseFile is closed: an open stream does not
  // share deletion.
  bool FileClosed() const { return DeleteFileW(m_path.c_str()) != 0; }

  HRESULT Advise() { return m_source->Advise(m_notify.Get()); }

  int Entries(HRESULT hr, const std::string& label) const { return m_log.CountEntries(kUnit, hr, label); }

  ttxtest::CScopedTestLog m_log{kLogPath};
  ttx::com::CRegKey m_key;
  LONG m_locksBefore = 0;
  ComPtr<IWorldStandardTeletext> m_source;
  ComPtr<CRecordingNotify> m_notify;
  std::wstring m_path;
};

// Checks that the source answers only for its own interfaces and returns the same pointer for
// IUnknown.
TEST_F(DumpFileTeletextTest, AnswersForItsOwnInterfacesOnly) {
  ComPtr<IUnknown> unknown;
  ASSERT_HR(m_source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Receive())),
            S_OK);
  EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(m_source.Get()));
  // Set non-null first, so the check below shows that a refused QueryInterface clears the out
  // pointer.
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_HR(m_source->QueryInterface(IID_ITvTuner, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_HR(m_source->QueryInterface(IID_IWorldStandardTeletextNotify, &other), E_NOINTERFACE);
}

TEST_F(DumpFileTeletextTest, PlaysTheRecordsInOrderAndStartsAgainAfterTheLast) {
  // Waiting for 8 calls from 3 records forces the replay to start again at least twice.
  const std::vector<RecordSpec> records = {{1000, 3}, {1020, 1}, {1040, 42}};
  UseFile("ordered.dump", FileOf(records).bytes);

  ASSERT_HR(Advise(), S_OK);
  EXPECT_EQ(m_notify->Refs(), 2u) << "the source holds one reference while advised";
  ASSERT_TRUE(m_notify->WaitForCalls(8, kPatience)) << "got " << m_notify->Count() << " calls";
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_notify->Refs(), 1u);

  const std::vector<CRecordingNotify::Call> calls = m_notify->Calls();
  ExpectRecordsInOrder(calls, records, 8);
  // Every call comes from one thread, and that thread is not the test's, so Advise only starts the
  // worker.
  for (const auto& call : calls) EXPECT_EQ(call.threadId, calls[0].threadId) << "one delivering thread";
  EXPECT_NE(calls[0].threadId, GetCurrentThreadId()) << "delivered from a worker, not from Advise";

  // Unadvise joined the worker: nothing more arrives, and the file is closed.
  const size_t after = m_notify->Count();
  // After Unadvise returns, the count must not move during this pause.
  Sleep(100);
  EXPECT_EQ(m_notify->Count(), after);
  // Deleting succeeds only if the worker's stream is closed.
  EXPECT_TRUE(FileClosed());
  EXPECT_EQ(m_log.Text(), "") << "a good file logs nothing";
}

TEST_F(DumpFileTeletextTest, RecordWithoutRowsIsDeliveredAsAnEmptyFrame) {
  // The first record has no rows but still comes as a frame.
  UseFile("empty-frame.dump", FileOf({{0, 0}, {20, 2}}).bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(2, kPatience));
  const CRecordingNotify::Call first = m_notify->Calls()[0];
  EXPECT_EQ(first.rows, 0);
  EXPECT_TRUE(first.framePresent) << "the frame buffer is passed even without rows";
  EXPECT_EQ(first.status, ST_OK);
  EXPECT_EQ(m_notify->Calls()[1].rows, 2);
}

TEST_F(DumpFileTeletextTest, MarkerCutAtTheEndIsACleanEndOfFile) {
  const std::vector<RecordSpec> records = {{0, 2}, {20, 5}};
  // A partial marker after the last record is read as the end of file. With 2 records, 5 calls
  // replay records 0, 1, 0, 1, 0 with no error logged.
  UseFile("cut-marker.dump", FileOf(records).Raw("QORT", 4).bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(5, kPatience));
  ExpectRecordsInOrder(m_notify->Calls(), records, 5);
  EXPECT_EQ(Entries(E_UNEXPECTED, "E_UNEXPECTED"), 0);
}

TEST_F(DumpFileTeletextTest, HeaderOnlyFileAdvisesThenTheWorkerLogsAndEnds) {
  // Advise still succeeds for a header-only file. The error comes later, from the worker, which is
  // why the test waits for the log entry.
  UseFile("header-only.dump", DumpFileBytes().Header().bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_log.WaitForEntries(kUnit, E_UNEXPECTED, "E_UNEXPECTED", 1, kPatience)) << m_log.Text();
  EXPECT_TRUE(m_log.Contains("no record follows the file header")) << m_log.Text();

  // Stalled: the notify interface stays held until Unadvise.
  EXPECT_EQ(m_notify->Refs(), 2u);
  // The stalled worker still counts as advised, so a second Advise is refused.
  EXPECT_HR(Advise(), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_notify->Count(), 0u);
  EXPECT_TRUE(FileClosed());
}

// Advise refuses with E_UNEXPECTED, logs it, starts nothing and holds
// nothing; a good file afterwards plays.
TEST_F(DumpFileTeletextTest, AdviseRefusesAMissingOrForeignFile) {
  const char* const kNoValue = "has no usable string value \"Dump File\"";
  const struct {
    const char* what;
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    void (*set)(DumpFileTeletextTest&);
    const char* words;  // of the entry saying why
    bool wroteFile;     // the case wrote a file, which must be closed again
  } cases[] = {
      {"no value", [](DumpFileTeletextTest&) {}, kNoValue, false},
      {"value of the wrong type",
       [](DumpFileTeletextTest& t) {
         const DWORD number = 1;
         ASSERT_EQ(RegSetValueExW(t.m_key.Get(), kDumpFileValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                  sizeof number),
                   ERROR_SUCCESS);
       },
       kNoValue, false},
      {"empty name", [](DumpFileTeletextTest& t) { t.SetDumpFileValue(L""); }, kNoValue, false},
      {"no such file", [](DumpFileTeletextTest& t) { t.SetDumpFileValue(L"c:\\no-such-folder\\none.dump"); },
       "cannot open dump file c:\\no-such-folder\\none.dump: ", false},
      {"empty file", [](DumpFileTeletextTest& t) { t.UseFile("empty.dump", {}); }, "the file is empty", true},
      {"header cut short",
       [](DumpFileTeletextTest& t) { t.UseFile("short.dump", DumpFileBytes().Raw("QORTTXDUMP", 10).bytes); },
       "cut short after 10 of 11 bytes", true},
      {"other header",
       [](DumpFileTeletextTest& t) {
         t.UseFile("other.dump", DumpFileBytes().Raw("QORTTXDUMP1", 11).Record(0, 1).bytes);
       },
       "not \"QORTTXDUMP\"", true},
  };
  int expectedEntries = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no value, so one case's setting cannot leak into the next.
    RegDeleteValueW(m_key.Get(), kDumpFileValue);
    c.set(*this);
    EXPECT_HR(Advise(), E_UNEXPECTED);
    EXPECT_EQ(Entries(E_UNEXPECTED, "E_UNEXPECTED"), ++expectedEntries) << m_log.Text();
    EXPECT_TRUE(m_log.Contains(c.words)) << m_log.Text();
    if (c.wroteFile) {
      // Also removes the file, so the next case starts clean.
      EXPECT_TRUE(FileClosed()) << "a refused file stays open";
    }
    EXPECT_EQ(m_notify->Refs(), 1u) << "a refused Advise holds no reference";
    // Unadvise after a refused Advise still returns S_OK.
    EXPECT_HR(m_source->Unadvise(), S_OK);
  }
  EXPECT_EQ(m_notify->Count(), 0u);

  // After every refusal a good file plays, which shows the refusals left the source usable.
  UseFile("good.dump", FileOf({{0, 1}, {20, 1}}).bytes);
  EXPECT_HR(Advise(), S_OK);
  EXPECT_TRUE(m_notify->WaitForCalls(2, kPatience));
}

// A record that is malformed after its marker stops the replay: the records
// before it arrive once, then the worker logs E_UNEXPECTED and ends.  Nothing
// beyond the 900-packet buffer is read.
TEST_F(DumpFileTeletextTest, MalformedRecordStopsPlaybackAfterTheRecordsBeforeIt) {
  // Two good records come before each malformed tail. They must arrive exactly once, with no wrap.
  const std::vector<RecordSpec> good = {{0, 2}, {20, 3}};
  const struct {
    const char* what;
    DumpBytes bytes;
    const char* words;
  } cases[] = {
      {"cut inside the time stamp", FileOf(good).Marker().Raw("\x10\x00", 2).bytes, "cut inside the time stamp"},
      {"cut inside the row count", FileOf(good).Marker().Stamp(40).Raw("\x01", 1).bytes, "cut inside the row count"},
      {"cut inside the packets", FileOf(good).Marker().Stamp(40).RowCount(4).Packets(40, 3).bytes,
       "cut inside the packets"},
      {"negative row count", FileOf(good).Marker().Stamp(40).RowCount(-1).Packets(40, 2).bytes,
       "row count -1 is out of range 0-900"},
      {"901 rows", FileOf(good).Marker().Stamp(40).RowCount(901).Packets(40, 901).bytes,
       "row count 901 is out of range 0-900"},
      {"bad marker", FileOf(good).Raw("QORTTY", 7).Stamp(40).RowCount(1).Packets(40, 1).bytes, "marker is"},
  };
  // Serves as both a unique file suffix and the running count of E_UNEXPECTED entries, since the
  // log is shared across cases.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh notify per case, so Count and Refs reflect only this case.
    m_notify.Attach(new CRecordingNotify());
    UseFile("malformed-" + std::to_string(n++) + ".dump", c.bytes);
    ASSERT_HR(Advise(), S_OK);
    ASSERT_TRUE(m_log.WaitForEntries(kUnit, E_UNEXPECTED, "E_UNEXPECTED", n, kPatience)) << m_log.Text();
    EXPECT_TRUE(m_log.Contains(c.words)) << m_log.Text();
    EXPECT_HR(m_source->Unadvise(), S_OK);
    EXPECT_EQ(m_notify->Refs(), 1u);
    // Exactly two calls: replay stopped at the bad record instead of starting again.
    ASSERT_EQ(m_notify->Count(), good.size());
    ExpectRecordsInOrder(m_notify->Calls(), good, good.size());
  }
}

TEST_F(DumpFileTeletextTest, SecondAdviseIsRefusedAndPlaybackContinues) {
  UseFile("twice.dump", FileOf({{0, 1}, {20, 1}, {40, 1}}).bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(2, kPatience));

  ComPtr<CRecordingNotify> second;
  second.Attach(new CRecordingNotify());
  // A second Advise during playback is refused and logged, and it must neither hold the new notify
  // nor disturb the first.
  EXPECT_HR(m_source->Advise(second.Get()), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_EQ(Entries(VFW_E_ADVISE_ALREADY_SET, "VFW_E_ADVISE_ALREADY_SET"), 1) << m_log.Text();
  EXPECT_EQ(second->Refs(), 1u);

  const size_t before = m_notify->Count();
  // Three more calls prove the first worker kept going.
  EXPECT_TRUE(m_notify->WaitForCalls(before + 3, kPatience)) << "playback stopped after the refused Advise";
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(second->Count(), 0u);
}

TEST_F(DumpFileTeletextTest, UnadviseWithoutAdviseIsSOk) {
  // Unadvise with nothing advised returns S_OK and logs nothing, even twice.
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_log.Text(), "");
}

TEST_F(DumpFileTeletextTest, AdviseAfterUnadviseStartsANewWorkerFromTheFirstRecord) {
  // Four records, stopped after two. The new notify's five calls must run 0, 1, 2, 3, 0, so the
  // new worker starts from the first record.
  const std::vector<RecordSpec> records = {{0, 1}, {20, 2}, {40, 3}, {60, 4}};
  UseFile("again.dump", FileOf(records).bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(2, kPatience));
  ASSERT_HR(m_source->Unadvise(), S_OK);
  EXPECT_EQ(m_notify->Refs(), 1u);

  ComPtr<CRecordingNotify> second;
  second.Attach(new CRecordingNotify());
  ASSERT_HR(m_source->Advise(second.Get()), S_OK);
  ASSERT_TRUE(second->WaitForCalls(5, kPatience));
  EXPECT_HR(m_source->Unadvise(), S_OK);
  ExpectRecordsInOrder(second->Calls(), records, 5);
  EXPECT_EQ(second->Refs(), 1u);
}

TEST_F(DumpFileTeletextTest, NullNotifyIsRefused) {
  UseFile("null.dump", FileOf({{0, 1}}).bytes);
  // A null notify is refused with E_POINTER, logged under the label pNotify.
  EXPECT_HR(m_source->Advise(nullptr), E_POINTER);
  EXPECT_EQ(Entries(E_POINTER, "pNotify"), 1) << m_log.Text();
  EXPECT_HR(Advise(), S_OK) << "the refused Advise left nothing behind";
}

TEST_F(DumpFileTeletextTest, DestructionWhilePlayingStopsTheWorker) {
  UseFile("destroy.dump", FileOf({{0, 1}, {20, 1}}).bytes);
  ASSERT_HR(Advise(), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(2, kPatience));
  // Detach leaves m_source null, so TearDown skips Unadvise. The last Release alone must stop the
  // worker and drop its notify reference.
  EXPECT_EQ(m_source.Detach()->Release(), 0u);
  EXPECT_EQ(m_notify->Refs(), 1u);
  const size_t after = m_notify->Count();
  // No call may arrive after the source is gone.
  Sleep(100);
  EXPECT_EQ(m_notify->Count(), after);
}

}  // namespace
