// Live capture end to end under Wine.  lumiproxy, started by COM for a
// client out of process, builds the capture graph on the test capture
// device, whose pin "2" streams the clean modulated lines of a generated
// service; the VBI sink filter slices them into the server's cache.  The
// client must see the same pages as when the host plays the service's dump
// file back.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "CaptureDevices.h"
#include "ComPtr.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "HResultAssertions.h"
#include "TextConversion.h"
#include "VbiCaptureSettings.h"
#include "lumiserver.h"

namespace {

using namespace std::chrono_literals;
using ttx::Widen;
using ttxtest::WaitFor;


// The index page X00 of every magazine: each is sent early and often.
constexpr std::array<BYTE, 8> kMagazines = {1, 2, 3, 4, 5, 6, 7, 8};

// Rows 1-24 of a page as the server hands it out (the header row carries
// the clock, which differs between two runs).
using PageRows = std::vector<std::string>;

PageRows RowsOf(const TELETEXT_PAGE& page) {
  PageRows rows;
  for (int row = 1; row < 25; ++row) rows.emplace_back(reinterpret_cast<const char*>(page.Display[row]), 42);
  return rows;
}

// Waits until the host's cache holds every index page, then reads them.
std::map<int, PageRows> IndexPagesSeenBy(ITeletextServer* server) {
  std::map<int, PageRows> pages;
  for (const BYTE magazine : kMagazines) {
    TELETEXT_PAGE page{};
    BYTE subPage = 0;
    const bool arrived =
        WaitFor([&] { return server->GetTeletextPage(0, magazine % 8, 0x00, &subPage, &page, 0) == S_OK; }, 60s);
    EXPECT_TRUE(arrived) << "page " << int(magazine) << "00 never arrived";
    if (arrived) pages[magazine] = RowsOf(page);
  }
  return pages;
}

// Connects a client to the host, which COM starts, reads the index pages,
// and lets the host end again.
std::map<int, PageRows> IndexPagesFromANewHost() {
  std::map<int, PageRows> pages;
  {
    ComPtr<ITeletextServer> server;
    EXPECT_HR(CoCreateInstance(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER, IID_ITeletextServer,
                               reinterpret_cast<void**>(server.Receive())),
              S_OK);
    if (!server) return pages;
    pages = IndexPagesSeenBy(server.Get());
  }
  for (const DWORD host : ttxtest::ProcessesNamed(L"lumiproxy.exe")) {
    const bool ended = ttxtest::WaitForProcessEnd(host, 30000);
    EXPECT_TRUE(ended) << "the host did not end after its last client";
    if (!ended) ttxtest::EndProcess(host);  // started for this test by COM
  }
  return pages;
}

class CaptureHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK);
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::LumiVbiPath(), true), S_OK);
    ASSERT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), true), S_OK);
    ASSERT_EQ(ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /RegServer"), 0);
  }
  static void TearDownTestSuite() {
    ttxtest::RunProgram(L"\"" + ttxtest::LumiProxyPath() + L"\" /UnregServer");
    ttxtest::RegisterDll(ttxtest::VbiCapturePath(), false);
    ttxtest::RegisterDll(ttxtest::LumiVbiPath(), false);
    ttxtest::RegisterDll(ttxtest::LumiServerPath(), false);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kVbiCaptureKey);
    ttxtest::ClearSettings();
  }
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(CaptureHostTest, ClientSeesTheSamePagesAsWithDumpPlayback) {
  const std::string service = ttxtest::GeneratedDumpFile("capture-service.dump", 11, 120);

  ttxtest::ClearSettings();
  ttxtest::SetSettingString(L"Video Device", kVbiCaptureDefaultDevice);
  ttxtest::SetCaptureSource(kVbiCaptureDefaultDevice, service);
  const std::map<int, PageRows> captured = IndexPagesFromANewHost();

  ttxtest::ClearSettings();
  ttxtest::SetSettingString(L"Dump File", Widen(service));
  const std::map<int, PageRows> played = IndexPagesFromANewHost();

  ASSERT_EQ(captured.size(), kMagazines.size());
  ASSERT_EQ(played.size(), kMagazines.size());
  for (const BYTE magazine : kMagazines) {
    SCOPED_TRACE(testing::Message() << "page " << int(magazine) << "00");
    EXPECT_EQ(captured.at(magazine), played.at(magazine));
  }
}

}  // namespace
