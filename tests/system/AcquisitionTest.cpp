// The proxy's acquisition set-up in process: the registry chooses the packet
// source, Run starts the server's cache on it, Stop ends it again; failing
// steps leave their entries in the diagnostic log.  The capture graph runs
// on the test capture devices, which stream a generated service.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CaptureDevices.h"
#include "ComPtr.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "HResultAssertions.h"
#include "QorTvCtlDouble.h"
#include "TeletextSurrogate.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "VbiCaptureSettings.h"

namespace {

using namespace std::chrono_literals;
using ttx::Widen;
using ttxtest::WaitFor;


class AcquisitionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_HR(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK); }
  static void TearDownTestSuite() {
    ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
    ttxtest::ClearSettings();
  }
  void SetUp() override {
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ttxtest::ClearSettings();
  }
  void TearDown() override { CoUninitialize(); }

  // A server object of this process: it shares the engine the proxy's
  // acquisition started.
  ComPtr<ITeletextServer> ServerInProcess() {
    ComPtr<ITeletextServer> server;
    EXPECT_HR(server.CreateInstance(CLSID_lumiserver, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    return server;
  }

  // Runs the acquisition the settings choose and expects page 100 in the
  // cache, from a source whose tuner calls station 0 `station`.
  void ExpectPage100FromStation(const wchar_t* station) {
    CTeletextSurrogate surrogate(L"");
    ASSERT_HR(surrogate.Run(), S_OK);
    ComPtr<ITeletextServer> server = ServerInProcess();
    TELETEXT_PAGE page{};
    BYTE subPage = 0;
    EXPECT_TRUE(WaitFor([&] { return server->GetTeletextPage(0, 1, 0x00, &subPage, &page, 0) == S_OK; }, 30s));
    BSTR name = nullptr;
    ASSERT_HR(server->GetStationName(0, &name), S_OK);
    EXPECT_STREQ(name, station);
    SysFreeString(name);
    surrogate.Stop();
  }
};

TEST_F(AcquisitionTest, DumpFileWithoutRecordingIsPlayedBack) {
  ttxtest::SetSettingString(L"Dump File", Widen(ttxtest::GeneratedDumpFile("acquisition-playback.dump", 3, 20)));
  ttxtest::SetSettingString(L"Video Device", L"Harnwick Proprietary");  // playback wins
  ExpectPage100FromStation(L"EXTERNAL");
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
    ASSERT_HR(surrogate.Run(), S_OK);
    ComPtr<ITeletextServer> server = ServerInProcess();
    BSTR name = nullptr;
    ASSERT_HR(server->GetStationName(0, &name), S_OK);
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
    EXPECT_TRUE(hr == VFW_E_CANNOT_LOAD_SOURCE_FILTER || hr == VFW_E_NOT_FOUND) << ttxtest::HrText(hr);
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
    EXPECT_HR(server->GetStation(&station), S_OK);
    EXPECT_EQ(station, -1);
  }
}

// ---- The capture graph on the test capture devices -------------------------------

constexpr wchar_t kSecondDevice[] = L"Velmor Test VBI Capture 2";

// The friendly name of the first video capture device the system lists.
std::wstring FirstCaptureDevice() {
  const std::vector<std::wstring> names = ttxtest::FriendlyNamesIn(CLSID_VideoInputDeviceCategory);
  return names.empty() ? L"" : names.front();
}

class CaptureAcquisitionTest : public AcquisitionTest {
 protected:
  static void SetUpTestSuite() {
    AcquisitionTest::SetUpTestSuite();
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::LumiVbiPath(), true), S_OK);
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), true), S_OK);
    ASSERT_HR(ttxtest::InstallDll(ttxtest::VbiCapturePath(), true, kSecondDevice), S_OK);
  }
  static void TearDownTestSuite() {
    ttxtest::InstallDll(ttxtest::VbiCapturePath(), false, kSecondDevice);
    ttxtest::RegisterDll(ttxtest::VbiCapturePath(), false);
    ttxtest::RegisterDll(ttxtest::LumiVbiPath(), false);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVbiCaptureKey);
    AcquisitionTest::TearDownTestSuite();
  }
  void SetUp() override {
    AcquisitionTest::SetUp();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVbiCaptureKey);
  }
};

// The graph on a device named by "Video Device": the VBI sink slices the
// modulated service into the cache.
TEST_F(CaptureAcquisitionTest, NamedDeviceFeedsTheCacheThroughTheGraph) {
  ttxtest::SetCaptureSource(kSecondDevice, ttxtest::GeneratedDumpFile("acquisition-capture.dump", 9, 60));
  ttxtest::SetSettingString(L"Video Device", kSecondDevice);
  ExpectPage100FromStation(L"EXTERNAL");
}

// Without "Video Device" the graph takes the first device listed: only that
// one carries teletext here, the other streams black lines.
TEST_F(CaptureAcquisitionTest, NoVideoDeviceTakesTheFirstDeviceListed) {
  const std::wstring first = FirstCaptureDevice();
  ASSERT_TRUE(first == kVbiCaptureDefaultDevice || first == kSecondDevice) << ttx::Narrow(first);
  ttxtest::SetCaptureSource(first, ttxtest::GeneratedDumpFile("acquisition-first-device.dump", 10, 60));
  ExpectPage100FromStation(L"EXTERNAL");
}

// The device is found by its exact friendly name: a name no device has, or
// one that differs from a present device's only in letter case, finds none.
TEST_F(CaptureAcquisitionTest, DeviceNameMatchingNoneExactlyFailsWithNotFoundInTheLog) {
  const std::vector<std::wstring> listed = ttxtest::FriendlyNamesIn(CLSID_VideoInputDeviceCategory);
  ASSERT_NE(std::find(listed.begin(), listed.end(), kSecondDevice), listed.end()) << "the test device is not listed";
  struct NameCase {
    const char* description;
    const wchar_t* videoDevice;
  } cases[] = {
      {"unknown name", L"Velmor Test VBI Capture 3"},
      {"present name in upper case", L"VELMOR TEST VBI CAPTURE 2"},
      {"present name in lower case", L"velmor test vbi capture 2"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.description);
    ttxtest::SetSettingString(L"Video Device", c.videoDevice);
    const size_t logStart = ttxtest::QorLogSize();
    CTeletextSurrogate surrogate(L"");
    EXPECT_HR(surrogate.Run(), VFW_E_NOT_FOUND);
    const std::string log = ttxtest::QorLogText(logStart);
    EXPECT_NE(log.find("error 0x80040216 "), std::string::npos) << log;
    EXPECT_NE(log.find("- VFW_E_NOT_FOUND"), std::string::npos) << log;
    EXPECT_NE(log.find("- GetHardwareFilter( (REFCLSID)CLSID_VideoInputDeviceCategory, &m_pBaseAnalogVideoDecoder, "
                       "bszVideoDevice )"),
              std::string::npos)
        << log;
  }
}

}  // namespace
