// The proxy's acquisition set-up in process: the registry chooses the packet
// source, Run starts the server's cache on it, Stop ends it again; failing
// steps leave their entries in the diagnostic log.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ComPtr.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "QorTvCtlDouble.h"
#include "TeletextSurrogate.h"
#include "TestPaths.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::WaitFor;

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class AcquisitionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK); }
  static void TearDownTestSuite() {
    ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
    ttxtest::ClearSettings();
  }
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ttxtest::ClearSettings();
  }
  void TearDown() override { CoUninitialize(); }

  // A server object of this process: it shares the engine the proxy's
  // acquisition started.
  ComPtr<ITeletextServer> ServerInProcess() {
    ComPtr<ITeletextServer> server;
    EXPECT_EQ(server.CreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    return server;
  }
};

TEST_F(AcquisitionTest, DumpFileWithoutRecordingIsPlayedBack) {
  ttxtest::SetSettingString(L"Dump File", Widen(ttxtest::GeneratedDumpFile("acquisition-playback.dump", 3, 20)));
  ttxtest::SetSettingString(L"Video Device", L"Harnwick Proprietary");  // playback wins

  CTeletextSurrogate surrogate(L"");
  ASSERT_EQ(surrogate.Run(), S_OK);
  ComPtr<ITeletextServer> server = ServerInProcess();
  TELETEXT_PAGE page{};
  BYTE subPage = 0;
  EXPECT_TRUE(WaitFor([&] { return server->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0) == S_OK; }, 30s));
  BSTR name = nullptr;
  ASSERT_EQ(server->GetStationName(0, &name), S_OK);
  EXPECT_STREQ(name, L"EXTERNAL");
  SysFreeString(name);
  surrogate.Stop();
}

// The OEM library as packet source while the server records into the dump
// file: one record for every frame the library delivered.
TEST_F(AcquisitionTest, OemLibraryWhileRecordingWritesARecordPerFrame) {
  const std::string served = ttxtest::GeneratedDumpFile("acquisition-oem-served.dump", 5, 10);
  const std::string recording = ttxtest::ScratchFile("acquisition-oem-recording.dump");
  ASSERT_TRUE(SetEnvironmentVariableA("QORTVCTL_DUMP_FILE", served.c_str()));
  const std::string bin = std::getenv("TTX_TEST_BIN_DIR");
  ASSERT_TRUE(SetDllDirectoryA((bin + "\\tools\\qortvctl\\full").c_str()));
  // Our own reference keeps the library, and its call counts, after the
  // source has gone.
  const HMODULE library = LoadLibraryW(L"QorTvCtl.dll");
  ASSERT_NE(library, nullptr);
  ttxtest::SetSettingString(L"Video Device", L"Harnwick Proprietary");
  ttxtest::SetSettingString(L"Dump File", Widen(recording));
  ttxtest::SetSettingDword(L"Record Dump File", 1);
  {
    CTeletextSurrogate surrogate(L"");
    ASSERT_EQ(surrogate.Run(), S_OK);
    ComPtr<ITeletextServer> server = ServerInProcess();
    BSTR name = nullptr;
    ASSERT_EQ(server->GetStationName(0, &name), S_OK);
    EXPECT_STREQ(name, L"HARNWICK");
    SysFreeString(name);
    TELETEXT_PAGE page{};
    BYTE subPage = 0;
    EXPECT_TRUE(WaitFor([&] { return server->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0) == S_OK; }, 30s));
    surrogate.Stop();
  }  // the last server object: the engine ends and closes the recording

  LONG counts[kQorCallCount] = {};
  const auto countCalls = reinterpret_cast<QorTvCtlTestCountsFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "QorTvCtlTestCounts")));
  ASSERT_NE(countCalls, nullptr);
  countCalls(counts);
  EXPECT_EQ(counts[kQorCallOpen], 1);
  EXPECT_EQ(counts[kQorCallClose], 1);
  EXPECT_EQ(ttxtest::CountDumpRecords(recording), counts[kQorCallGetDataPackets]);
  FreeLibrary(library);
  SetDllDirectoryW(nullptr);
  SetEnvironmentVariableA("QORTVCTL_DUMP_FILE", nullptr);
}

struct CaptureCase {
  const char* description;
  bool keyPresent;
  const wchar_t* videoDevice;  // null: no value
  bool recordDump;
};

// Without a capture device every capture-graph choice fails at the device
// lookup; the process would go on serving without live teletext.
TEST_F(AcquisitionTest, CaptureGraphWithoutDeviceFailsAtTheLookupAndLogsIt) {
  const CaptureCase cases[] = {
      {"no settings key", false, nullptr, false},
      {"first device", true, nullptr, false},
      {"OEM name in another case", true, L"harnwick proprietary", false},
      {"recording into the dump file", true, nullptr, true},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.description);
    ttxtest::ClearSettings();
    if (!c.keyPresent) {
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Velmor Tessaline\\lumiview");
    }
    if (c.videoDevice) ttxtest::SetSettingString(L"Video Device", c.videoDevice);
    if (c.recordDump) {
      ttxtest::SetSettingString(L"Dump File", Widen(ttxtest::ScratchFile("acquisition-record.dump")));
      ttxtest::SetSettingDword(L"Record Dump File", 1);
    }
    const size_t logStart = ttxtest::QorLogSize();
    CTeletextSurrogate surrogate(L"");
    const HRESULT hr = surrogate.Run();
    EXPECT_TRUE(hr == VFW_E_CANNOT_LOAD_SOURCE_FILTER || hr == VFW_E_NOT_FOUND) << std::hex << hr;
    const std::string log = ttxtest::QorLogText(logStart);
    EXPECT_NE(log.find("TeletextSurrogate.cpp("), std::string::npos) << log;
    EXPECT_NE(log.find(hr == VFW_E_NOT_FOUND ? "- VFW_E_NOT_FOUND" : "- VFW_E_CANNOT_LOAD_SOURCE_FILTER"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("- GetHardwareFilter( (REFCLSID)CLSID_VideoInputDeviceCategory, &m_pBaseAnalogVideoDecoder, "
                       "bszVideoDevice )"),
              std::string::npos)
        << log;
    // Nothing was started, so no server object is left behind.
    ComPtr<ITeletextServer> server = ServerInProcess();
    short station = 0;
    EXPECT_EQ(server->GetStation(&station), S_OK);
    EXPECT_EQ(station, -1);
  }
}

}  // namespace
