// The OEM packet source under Wine, over the test double of QorTvCtl.dll:
// packets and status words arrive as the library serves them, and a library
// that is missing, lacks an entry point or fails to open ends the worker with
// a logged E_UNEXPECTED while Advise still succeeds.  Each case picks the
// library the source finds by name with SetDllDirectoryW.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "DumpFileBytes.h"
#include "HResultAssertions.h"
#include "QorTvCtlDouble.h"
#include "RecordingNotify.h"
#include "SourceTestSupport.h"
#include "WorldStandardTeletext.h"

namespace {

using ttxtest::DumpFileBytes;
using Counts = std::array<LONG, kQorCallCount>;

// The unit name that starts the source's log entries, as in "WorldStandardTeletext: VBIOpen
// failed".
constexpr char kUnit[] = "WorldStandardTeletext";
constexpr char kLogPath[] = "c:\\ProxySourcesTest-oem.log";
constexpr DWORD kPatience = 10000;  // ms: generous on a loaded machine; never reached when all is well

// A folder of the test double's builds ("full", "noversion"), or an empty
// folder of the temporary directory ("none").
std::wstring LibraryFolder(const std::string& variant) {
  if (variant == "none") {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ttxtest-no-qortvctl";
    std::filesystem::create_directories(empty);
    return empty.wstring();
  }
  const char* bin = std::getenv("TTX_TEST_BIN_DIR");
  // Without TTX_TEST_BIN_DIR the folder is relative to the current directory, e.g.
  // .\tools\qortvctl\full; make_preferred turns the separators into backslashes.
  std::filesystem::path folder = std::filesystem::path(bin ? bin : ".") / "tools" / "qortvctl" / variant;
  return folder.make_preferred().wstring();
}

// The double's call counts; the library must be loaded (by a live source).
Counts CallCounts() {
  Counts counts{};
  // GetModuleHandleW takes no reference, so reading the counts does not keep the library loaded.
  const HMODULE library = GetModuleHandleW(L"QorTvCtl.dll");
  const auto report =
      reinterpret_cast<QorTvCtlTestCountsFn>(reinterpret_cast<void*>(GetProcAddress(library, "QorTvCtlTestCounts")));
  if (report) report(counts.data());
  return counts;
}

class WorldStandardTeletextTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // CallCounts reads whichever QorTvCtl.dll is loaded, so a case must start with none left by an
    // earlier one.
    ASSERT_EQ(GetModuleHandleW(L"QorTvCtl.dll"), nullptr) << "a library left loaded by an earlier case";
    // Attach adopts the new object's own reference, so a later Refs() of 1 means only the fixture
    // holds it.
    m_notify.Attach(new CRecordingNotify());
  }

  void TearDown() override {
    if (m_source) {
      EXPECT_HR(m_source->Unadvise(), S_OK);
      // Detach hands over the fixture's reference; a result of 0 means this release freed the
      // source.
      EXPECT_EQ(m_source.Detach()->Release(), 0u);
    }
    EXPECT_EQ(GetModuleHandleW(L"QorTvCtl.dll"), nullptr) << "the source did not unload the library";
    EXPECT_EQ(m_notify->Refs(), 1u) << "the source kept a reference to the notify interface";
    // Restores the default DLL search order and clears the variables the double reads, which would
    // otherwise stay in the process for the next case.
    SetDllDirectoryW(nullptr);
    for (const wchar_t* name : {L"QORTVCTL_DUMP_FILE", L"QORTVCTL_FAIL_OPEN", L"QORTVCTL_STATUS", L"QORTVCTL_CLAIM_ROWS"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    CoUninitialize();
  }

  // Makes the source over the library of `variant`.
  void CreateSource(const std::string& variant) {
    // Set before Create, so a load of QorTvCtl.dll by name looks in the chosen variant's folder.
    ASSERT_TRUE(SetDllDirectoryW(LibraryFolder(variant).c_str()));
    ASSERT_HR(CWorldStandardTeletext::Create(m_source.Receive()), S_OK);
  }

  void Serve(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The double serves the file QORTVCTL_DUMP_FILE names, so this is called before the source is
    // advised.
    SetEnvironmentVariableW(L"QORTVCTL_DUMP_FILE", ttxtest::WriteScratchFile("oem-" + name, bytes).c_str());
  }

  // Declared first, the log is built before and destroyed after the source and notify members.
  ttxtest::CScopedTestLog m_log{kLogPath};
  ComPtr<IWorldStandardTeletext> m_source;
  ComPtr<CRecordingNotify> m_notify;
};

TEST_F(WorldStandardTeletextTest, DeliversThePacketsAsServedWithTheirStatus) {
  const struct {
    uint32_t stamp;
    int16_t rows;
  } records[] = {{1, 5}, {2, 900}, {3, 1}, {4, 17}};
  DumpFileBytes file;
  file.Header();
  for (const auto& r : records) file.Record(r.stamp, r.rows);
  Serve("served.dump", file.bytes);
  SetEnvironmentVariableW(L"QORTVCTL_STATUS", L"6");  // ST_BUFFER_OVERFLOW | ST_CHANNEL_CHANGE
  CreateSource("full");

  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  // The second reference is the one Advise gave the source.
  EXPECT_EQ(m_notify->Refs(), 2u);
  // Every poll delivers, also when the library has nothing: wait for a few
  // empty polls after the last record.
  std::vector<CRecordingNotify::Call> calls;
  const DWORD start = GetTickCount();
  for (;;) {
    calls = m_notify->Calls();
    size_t withRows = 0;
    for (const auto& call : calls) withRows += call.rows > 0;
    // Done once all four records are delivered and at least three polls more than records have
    // arrived: 7 calls or more.
    if (withRows >= std::size(records) && calls.size() >= std::size(records) + 3) break;
    ASSERT_LT(GetTickCount() - start, kPatience) << "got " << calls.size() << " calls";
    Sleep(5);
  }
  ASSERT_HR(m_source->Unadvise(), S_OK);
  // Read again after Unadvise, since polls may have arrived after the last read; the
  // GetDataPackets count below is compared with this full list.
  calls = m_notify->Calls();

  const Counts counts = CallCounts();
  // One advise opens, starts, stops and closes the device once each; version, flush and status
  // calls are not made here.
  EXPECT_EQ(counts[kQorCallOpen], 1);
  EXPECT_EQ(counts[kQorCallStartCapture], 1);
  EXPECT_EQ(counts[kQorCallStopCapture], 1);
  EXPECT_EQ(counts[kQorCallClose], 1);
  EXPECT_EQ(counts[kQorCallGetDataPackets], static_cast<LONG>(calls.size())) << "one delivery per poll";
  EXPECT_EQ(counts[kQorCallGetDriverVersion], 0);
  EXPECT_EQ(counts[kQorCallFlushCapture], 0);
  EXPECT_EQ(counts[kQorCallGetCaptureStatus], 0);

  size_t next = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "call " << i);
    // A single worker: every delivery comes on the thread of the first one.
    EXPECT_EQ(calls[i].threadId, calls[0].threadId);
    EXPECT_TRUE(calls[i].framePresent);
    // Polls without a record carry ST_OK. Polls with rows must match the records in served order,
    // through next, with status 6 from above.
    if (calls[i].rows == 0) {
      EXPECT_EQ(calls[i].status, ST_OK) << "a poll without a record";
      continue;
    }
    ASSERT_LT(next, std::size(records));
    EXPECT_EQ(calls[i].rows, records[next].rows);
    EXPECT_EQ(calls[i].bytes, ttxtest::DumpFrameBytes(records[next].stamp, records[next].rows));
    EXPECT_EQ(static_cast<int>(calls[i].status), 6);
    ++next;
  }
  EXPECT_EQ(next, std::size(records));
  EXPECT_EQ(m_log.Text(), "");
}

TEST_F(WorldStandardTeletextTest, LibraryClaimingMorePacketsThanTheBufferDeliversWhatFits) {
  Serve("claim.dump", DumpFileBytes().Header().Record(9, 3).bytes);
  // The double claims 5000 rows while serving a record of only 3.
  SetEnvironmentVariableW(L"QORTVCTL_CLAIM_ROWS", L"5000");
  CreateSource("full");
  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(1, kPatience));
  ASSERT_HR(m_source->Unadvise(), S_OK);
  const CRecordingNotify::Call first = m_notify->Calls()[0];
  // The delivery is capped at 900 rows, and its start holds the 3 served rows' bytes; the rest is
  // not checked.
  ASSERT_EQ(first.rows, 900);
  const std::vector<uint8_t> served = ttxtest::DumpFrameBytes(9, 3);
  EXPECT_TRUE(std::equal(served.begin(), served.end(), first.bytes.begin()));
}

// The worker ends with a logged E_UNEXPECTED before it starts; Advise still
// succeeds, nothing is delivered and capture never starts.
TEST_F(WorldStandardTeletextTest, UnusableLibraryEndsTheWorkerWithALoggedError) {
  const struct {
    const char* what;
    const char* variant;
    bool failOpen;
    LONG opens;         // VBIOpen calls expected
    const char* words;  // of the entry saying why
  } cases[] = {
      {"VBIOpen answers 3", "full", true, 1, "VBIOpen failed"},
      {"VBIGetDriverVersion not exported", "noversion", false, 0, "QorTvCtl.dll lacks an entry point"},
      {"no QorTvCtl.dll", "none", false, 0, "QorTvCtl.dll cannot be loaded"},
  };
  // One log serves all cases, so each case waits for one more E_UNEXPECTED entry than the last: 1,
  // then 2, then 3.
  int entries = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Serve("unusable.dump", DumpFileBytes().Header().Record(1, 1).bytes);
    // A null value removes the variable, so only the first case's library fails its open.
    SetEnvironmentVariableW(L"QORTVCTL_FAIL_OPEN", c.failOpen ? L"1" : nullptr);
    m_notify.Attach(new CRecordingNotify());
    CreateSource(c.variant);

    EXPECT_HR(m_source->Advise(m_notify.Get()), S_OK);
    EXPECT_TRUE(m_log.WaitForEntries(kUnit, E_UNEXPECTED, "E_UNEXPECTED", ++entries, kPatience)) << m_log.Text();
    EXPECT_TRUE(m_log.Contains(std::string(kUnit) + ": " + c.words)) << m_log.Text();
    // Only the "none" case may find no library loaded. The others check that capture never started
    // and no packets were asked for.
    if (GetModuleHandleW(L"QorTvCtl.dll")) {
      const Counts counts = CallCounts();
      EXPECT_EQ(counts[kQorCallOpen], c.opens);
      EXPECT_EQ(counts[kQorCallStartCapture], 0);
      EXPECT_EQ(counts[kQorCallGetDataPackets], 0);
    } else {
      EXPECT_STREQ(c.variant, "none") << "the library was not loaded";
    }
    // The worker has ended, but the source is still advised, so a second Advise is refused.
    EXPECT_HR(m_source->Advise(m_notify.Get()), VFW_E_ADVISE_ALREADY_SET) << "still advised";
    EXPECT_HR(m_source->Unadvise(), S_OK);
    EXPECT_EQ(m_notify->Count(), 0u);
    EXPECT_EQ(m_notify->Refs(), 1u);
    // Detach leaves m_source empty, so the next case creates a fresh source and TearDown skips
    // Unadvise.
    EXPECT_EQ(m_source.Detach()->Release(), 0u);
    EXPECT_EQ(GetModuleHandleW(L"QorTvCtl.dll"), nullptr);
  }
}

TEST_F(WorldStandardTeletextTest, AdviseContract) {
  CreateSource("full");
  // Unadvise without an Advise succeeds; Advise with null fails with E_POINTER and logs once,
  // naming pNotify.
  EXPECT_HR(m_source->Unadvise(), S_OK) << "never advised";
  EXPECT_HR(m_source->Advise(nullptr), E_POINTER);
  EXPECT_EQ(m_log.CountEntries(kUnit, E_POINTER, "pNotify"), 1) << m_log.Text();

  ASSERT_HR(m_source->Advise(m_notify.Get()), S_OK);
  ASSERT_TRUE(m_notify->WaitForCalls(3, kPatience)) << "empty polls arrive as well";
  ComPtr<CRecordingNotify> second;
  second.Attach(new CRecordingNotify());
  EXPECT_HR(m_source->Advise(second.Get()), VFW_E_ADVISE_ALREADY_SET);
  EXPECT_EQ(m_log.CountEntries(kUnit, VFW_E_ADVISE_ALREADY_SET, "VFW_E_ADVISE_ALREADY_SET"), 1);
  // The refused Advise took no reference to the second notify.
  EXPECT_EQ(second->Refs(), 1u);
  ASSERT_HR(m_source->Unadvise(), S_OK);

  // A new worker, and a new open of the device.
  ASSERT_HR(m_source->Advise(second.Get()), S_OK);
  ASSERT_TRUE(second->WaitForCalls(1, kPatience));
  ASSERT_HR(m_source->Unadvise(), S_OK);
  const Counts counts = CallCounts();
  // Two advises give two opens and two closes: each Advise opens the device anew, and each
  // Unadvise closes it.
  EXPECT_EQ(counts[kQorCallOpen], 2);
  EXPECT_EQ(counts[kQorCallClose], 2);
  EXPECT_EQ(second->Refs(), 1u);
}

TEST_F(WorldStandardTeletextTest, IsAlsoTheTunerNamedHarnwick) {
  CreateSource("full");
  ComPtr<ITvTuner> tuner;
  ASSERT_HR(m_source->QueryInterface(IID_ITvTuner, reinterpret_cast<void**>(tuner.Receive())), S_OK);
  ComPtr<IUnknown> fromSource, fromTuner;
  ASSERT_HR(m_source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(fromSource.Receive())), S_OK);
  ASSERT_HR(tuner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(fromTuner.Receive())), S_OK);
  // IUnknown from either interface is the same pointer, so one object is both source and tuner.
  EXPECT_EQ(fromSource.Get(), fromTuner.Get()) << "one identity";

  BSTR name = nullptr;
  ASSERT_HR(tuner->GetStationName(3, &name), S_OK);
  EXPECT_STREQ(name, L"HARNWICK");
  SysFreeString(name);
  short count = 0;
  EXPECT_HR(tuner->GetNumStations(&count), S_OK);
  EXPECT_EQ(count, 1);
  // other starts non-null so the test can see that a failed QueryInterface clears it, as COM
  // requires.
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_HR(m_source->QueryInterface(IID_IWorldStandardTeletextNotify, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
