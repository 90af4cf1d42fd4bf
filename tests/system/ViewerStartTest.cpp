// lumiview.exe started as a person starts it: no arguments, nothing running,
// the server and the surrogate host registered and "Dump File" pointing at a
// generated service (as make run sets them up).  The viewer's page window
// creates the server through COM, which starts lumiproxy; page 100 arrives
// and is shown, a page that is not broadcast shows a green page number, and
// closing the viewer ends it and, after it, the surrogate host.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "HostTestFiles.h"
#include "PageAddress.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "TextConversion.h"
#include "ViewerDriver.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::WaitFor;

constexpr COLORREF kGreen = RGB(0x00, 0xFF, 0x00);

class ViewerStartTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string dump = ttxtest::GeneratedDumpFile("viewer-demo.dump", 3, 120);
    ASSERT_TRUE(ttxtest::PrepareViewerPrefix(ttx::Widen(dump)));
  }
  static void TearDownTestSuite() { ttxtest::CleanViewerPrefix(); }
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ViewerStartTest, ShowsPage100ThenAMissingPageAndEndsWithItsHost) {
  ASSERT_TRUE(ttxtest::ProcessesNamed(L"lumiproxy.exe").empty());
  ttxtest::CViewerProcess viewer;
  ASSERT_TRUE(viewer.Started());

  // The frame is found as soon as it exists; its bars and pane follow.
  ASSERT_TRUE(viewer.WaitForWindows(60s)) << "no frame window with its status bar and page window";
  const ttxtest::ViewerWindows windows = viewer.Windows();
  EXPECT_EQ(ttxtest::ProcessesNamed(L"lumiproxy.exe").size(), 1u) << "COM did not start the surrogate host";
  const auto pagePane = [&] { return ttxtest::StatusPaneText(windows.statusBar, ttxtest::kPagePane); };

  // Page 100 arrives from the host and is drawn: most of the page is not black.
  int drawn = 0;
  EXPECT_TRUE(WaitFor([&] { return pagePane() == L"Page 100"; }, 60s))
      << "page pane: " << testing::PrintToString(pagePane());
  EXPECT_TRUE(WaitFor([&] { return (drawn = ttxtest::CountNonBlack(ttxtest::ClientPixels(windows.page))) > 5000; }, 60s))
      << "non-black pixels: " << drawn;
  EXPECT_EQ(ttxtest::SaveWindowScreenshot(windows.frame, "viewer-page100"), S_OK);

  // A page the service does not carry: the page number turns green and the
  // page pane names it.
  ttx::PageAddress missing{ttx::kCurrentStation, 0, 0x99, 0, {}};
  const UINT gotoPage = RegisterWindowMessageW(L"WM_TT_GOTOPAGE");
  SendMessageW(windows.frame, gotoPage, ttx::PackPageAddress(missing), 0);
  EXPECT_TRUE(WaitFor([&] { return pagePane() == L"Page 899"; }, 30s))
      << "page pane: " << testing::PrintToString(pagePane());
  // The field lies in the top-left corner, inside the first base row.
  const auto countGreen = [&] {
    const ttxtest::PixelImage pixels = ttxtest::ClientPixels(windows.page);
    return pixels.Empty() ? 0 : pixels.Count(0, 0, pixels.width / 4, pixels.height / 20, kGreen);
  };
  int green = 0;
  EXPECT_TRUE(WaitFor([&] { return (green = countGreen()) > 0; }, 30s)) << "no green page number";
  EXPECT_EQ(ttxtest::SaveWindowScreenshot(windows.frame, "viewer-missing-page"), S_OK);

  // Closing the viewer ends it; without a client the host ends too.
  EXPECT_TRUE(viewer.Close(60s)) << "the viewer did not end after WM_CLOSE";
  std::vector<DWORD> hosts;
  EXPECT_TRUE(WaitFor([&] { return (hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe")).empty(); }, 60s))
      << "the surrogate host did not end after the viewer";
  for (DWORD host : hosts) ttxtest::EndProcess(host);  // started by COM for this test
}

}  // namespace
