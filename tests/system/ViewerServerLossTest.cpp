// The surrogate host that holds the viewer's server ends while the viewer
// runs: the viewer keeps running, says so in its status bar's message pane,
// answers page requests (with nothing to show) and ends normally.  A host ended by
// force stays registered in Wine's COM service, so this test has a Wine of
// its own (a test executable with windows always does).
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "HostProcess.h"
#include "PageAddress.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

using ViewerServerLossTest = ViewerTest;

TEST_F(ViewerServerLossTest, TheViewerKeepsRunningAndSaysThatItsServerStopped) {
  StartViewer();
  const std::vector<DWORD> hosts = ProcessesNamed(L"lumiproxy.exe");
  ASSERT_EQ(hosts.size(), 1u) << "the viewer's surrogate host";
  EndProcess(hosts[0]);  // started by COM for this test

  const std::wstring lost = ViewerString(IDS_SERVER_LOST);
  ASSERT_FALSE(lost.empty());
  EXPECT_TRUE(WaitForPane(kMessagePane, lost));

  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(Windows().frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result), 0)
      << "the viewer does not answer";
  const ttx::PageAddress page200{ttx::kCurrentStation, 2, 0x00, 0, {}};
  const UINT gotoPage = RegisterWindowMessageW(L"WM_TT_GOTOPAGE");
  EXPECT_NE(SendMessageTimeoutW(Windows().frame, gotoPage, ttx::PackPageAddress(page200), 0, SMTO_ABORTIFHUNG, 5000,
                                &result),
            0)
      << "a page request after the server stopped does not return";
  EXPECT_EQ(Pane(kMessagePane), lost);
  EXPECT_TRUE(CloseViewer()) << "the viewer did not end after WM_CLOSE";
}

}  // namespace
}  // namespace ttxtest
