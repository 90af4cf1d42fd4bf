// The real viewer's page window driven from outside as the server and a
// person drive it: subpages that arrive are followed or only refreshed, and
// ignored while the user is busy with the page; the scroll bar steps
// through subpages; a page request with a selection selects its text; the
// FastText commands follow the page's links; the toolbar's history menus
// go back and forward; a station reload empties the history; without
// advising the window polls; a "Server" name asks for the remote class;
// and the page area is what the renderer makes of the same page record.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CellGeometry.h"
#include "HostProcess.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr int kSubPagePane = 2;

class ViewerPageTest : public ViewerTest {
 protected:
  // Shows the story page of magazine 1 with three subpages and waits until
  // the server has all three.
  const ttx::gen::Page& ShowStoryWithSubPages() {
    const ttx::gen::Page& story = PageWithSubPages(1, 3);
    GoTo(story.magazine, story.page);
    EXPECT_TRUE(WaitFor([&] { return SubPagePane().size() == 3 && SubPagePane().substr(1) == L"/3"; }, kLimit))
        << "subpage pane: " << testing::PrintToString(SubPagePane());
    return story;
  }

  std::wstring SubPagePane() const { return Pane(kSubPagePane); }
  // The shown subpage's index, from the subpage pane ("2/3" is index 1).
  uint8_t ShownSubPage() const { return static_cast<uint8_t>(SubPagePane()[0] - L'1'); }

  // The server's notification that subpage `index` of the shown page
  // arrived, posted as the page window's advise sink posts it, and handled.
  void ArriveSubPage(uint8_t index) const {
    PostMessageW(Windows().page, RegisterWindowMessageW(L"WM_TT_PAGECHANGED"), index, 0);
    Settle();
  }
  // A scroll bar request, as the scroll bar posts it.
  void Scroll(UINT request) const {
    PostMessageW(Windows().page, WM_VSCROLL, request, 0);
    Settle();
  }

  bool HasScrollBar() const { return (GetWindowLongW(Windows().page, GWL_STYLE) & WS_VSCROLL) != 0; }
};

TEST_F(ViewerPageTest, FollowsSubPagesAsTheyArriveWithoutAScrollBar) {
  StartViewer();
  ShowStoryWithSubPages();
  EXPECT_FALSE(HasScrollBar());
  std::set<std::wstring> shown;
  EXPECT_TRUE(WaitFor(
      [&] {
        shown.insert(SubPagePane());
        return shown.size() >= 2;
      },
      kLimit))
      << "the page stayed on subpage " << testing::PrintToString(SubPagePane());
}

TEST_F(ViewerPageTest, ManualSubPagesAreOnlyRefreshedAndSteppedByTheScrollBar) {
  SetViewerSetting(L"AutoSubPages", 0);
  StartViewer();
  ShowStoryWithSubPages();
  EXPECT_TRUE(HasScrollBar());

  const std::wstring before = SubPagePane();
  ArriveSubPage(static_cast<uint8_t>((ShownSubPage() + 1) % 3));
  EXPECT_EQ(SubPagePane(), before) << "a manual page jumped to the subpage that arrived";

  Scroll(SB_BOTTOM);
  EXPECT_TRUE(WaitForPane(kSubPagePane, L"3/3"));
  Scroll(SB_LINEUP);
  EXPECT_TRUE(WaitForPane(kSubPagePane, L"2/3"));
  Scroll(SB_TOP);
  EXPECT_TRUE(WaitForPane(kSubPagePane, L"1/3"));
}

TEST_F(ViewerPageTest, ArrivingSubPagesWaitWhileTheUserIsBusyWithThePage) {
  StartViewer();
  const ttx::gen::Page& story = ShowStoryWithSubPages();
  const std::optional<ttx::PageRecord> record = FetchPage(story.magazine, story.page);
  ASSERT_TRUE(record);
  const auto links = RenderedLinks(*record);
  ASSERT_GT(links->FastTextCount(), 0u) << "the story page has no FastText links";
  const ttx::PixelRect& link = links->FastText(0).Rect();
  POINT overLink{kPageMargin + (link.left + link.right) / 2, kPageMargin + (link.top + link.bottom) / 2};
  const HWND page = Windows().page;
  const auto moveTo = [&](POINT client) {
    // The real pointer goes there too: a render asks the window where it is.
    POINT screen = client;
    ClientToScreen(page, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  };
  const POINT clear{1, 1};
  const uint32_t selection = 5u << 16 | 45u;  // row 1, byte positions 3-7

  struct Busy {
    const char* name;
    std::function<void()> begin, end;
  };
  const Busy cases[] = {
      {"selection", [&] { GoTo(story.magazine, story.page, selection); }, [&] { GoTo(story.magazine, story.page); }},
      {"left button down", [&] { SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(clear.x, clear.y)); },
       [&] { SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(clear.x, clear.y)); }},
      {"mouse over a link", [&] { moveTo(overLink); }, [&] { moveTo(clear); }},
  };
  for (const Busy& busy : cases) {
    SCOPED_TRACE(busy.name);
    busy.begin();
    const std::wstring before = SubPagePane();
    ArriveSubPage(static_cast<uint8_t>((ShownSubPage() + 1) % 3));
    EXPECT_EQ(SubPagePane(), before) << "the page followed a subpage while the user was busy";
    busy.end();
    const std::wstring after = SubPagePane();
    ArriveSubPage(static_cast<uint8_t>((ShownSubPage() + 1) % 3));
    EXPECT_TRUE(WaitFor([&] { return SubPagePane() != after; }, kLimit)) << "the page no longer follows subpages";
  }
}

TEST_F(ViewerPageTest, APageRequestWithASelectionSelectsItsCharacters) {
  StartViewer();
  const PixelImage plain = ClientPixels(Windows().page);
  GoTo(1, 0x00, 5u << 16 | 45u);  // position 45 (row 1, byte 3), 5 characters
  const PixelImage selected = ClientPixels(Windows().page);
  ASSERT_FALSE(plain.Empty());
  ASSERT_EQ(selected.width, plain.width);

  const SIZE image = PageImageSize();
  const std::optional<ttx::CellLayout> layout = ttx::LayOutCells(ttx::kPageCells, image.cx, image.cy);
  ASSERT_TRUE(layout);
  const int top = kPageMargin + layout->grid.rowHeights[0];
  const int bottom = top + layout->grid.rowHeights[1];
  const auto columnLeft = [&](int position) { return kPageMargin + layout->columnLefts[static_cast<size_t>(position)]; };
  // Bytes 3-7 of row 1 are inverted; bytes 8-12 beside them are not.
  int inverted = 0, unchanged = 0, cells = 0, besideCells = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = columnLeft(3); x < columnLeft(8); ++x, ++cells)
      inverted += selected.At(x, y) == (plain.At(x, y) ^ 0xFFFFFFu);
    for (int x = columnLeft(8); x < columnLeft(13); ++x, ++besideCells) unchanged += selected.At(x, y) == plain.At(x, y);
  }
  EXPECT_EQ(inverted, cells) << "pixels of the selection inverted";
  EXPECT_EQ(unchanged, besideCells) << "pixels beside the selection unchanged";
}

TEST_F(ViewerPageTest, FastTextCommandsFollowTheLinksOfThePage) {
  StartViewer();
  const std::optional<ttx::PageRecord> record = FetchPage(1, 0x00);
  ASSERT_TRUE(record);
  const auto links = RenderedLinks(*record);
  ASSERT_EQ(links->FastTextCount(), 4u) << "page 100 has four FastText links";
  for (size_t i = 0; i < links->FastTextCount(); ++i) {
    SCOPED_TRACE(i);
    GoTo(1, 0x00);
    Command(CmdFastTextRed + static_cast<UINT>(i));
    EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(links->FastText(i).Magazine(), links->FastText(i).Page())));
  }
}

TEST_F(ViewerPageTest, HistoryMenusGoBackAndForwardByTheChosenEntry) {
  StartViewer();
  const HWND toolBar = FindToolBar(Windows().frame);
  const std::optional<BYTE> back = ToolBarButtonStyle(toolBar, CmdGoBack);
  const std::optional<BYTE> font = ToolBarButtonStyle(toolBar, CmdFontMenu);
  ASSERT_TRUE(back && font);
  EXPECT_TRUE(*back & BTNS_DROPDOWN);
  EXPECT_TRUE(*font & BTNS_WHOLEDROPDOWN);

  GoTo(2, 0x00);
  GoTo(3, 0x00);
  GoTo(4, 0x00);  // history: 100 200 300 400
  ChooseFromDropDown(CmdGoBack, 1, "viewer-history-menu");  // the second entry back: 200
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 200"));
  ChooseFromDropDown(CmdGoForward, 0);  // the first entry forward: 300
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 300"));
}

TEST_F(ViewerPageTest, AStationReloadEmptiesTheHistoryAndShowsPage100) {
  StartViewer();
  GoTo(2, 0x00);
  EXPECT_TRUE(WaitFor([&] { return ButtonEnabled(CmdGoBack); }, kLimit));
  // Refresh with advising clears the station's cache: the server reloads it.
  Command(CmdRefresh);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  EXPECT_TRUE(WaitFor([&] { return !ButtonEnabled(CmdGoBack) && !ButtonEnabled(CmdGoForward); }, kLimit))
      << "the history still has entries";
}

TEST_F(ViewerPageTest, WithoutAdvisingThePagePollsAndRefreshShowsItAgain) {
  SetViewerSetting(L"AdvisePageUpdate", 0);
  StartViewer();  // page 100 arrived by polling: the host had just started
  GoTo(2, 0x00);
  Command(CmdRefresh);
  EXPECT_EQ(Pane(kPagePane), L"Page 200");
  EXPECT_TRUE(WaitFor([&] { return ButtonEnabled(CmdGoBack); }, kLimit)) << "refresh emptied the history";
}

TEST_F(ViewerPageTest, TheServerValueAsksForTheRemoteServerOnThatMachine) {
  SetViewerSetting(L"Server", L"teletext-host");
  CViewerProcess viewer;
  ASSERT_TRUE(viewer.Started());
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(viewer.Id(), L"#32770")) != nullptr; }, kLimit))
      << "no message box";
  EXPECT_EQ(WindowText(box), L"Obsidane Teletext");
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) text += WindowText(child);
  EXPECT_NE(text.find(L"Teletext was unable to load correctly [Error "), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_TRUE(ProcessesNamed(L"lumiproxy.exe").empty()) << "the local server was started";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(viewer.WaitForEnd(kLimit)) << "the viewer did not end after the message box";
}

TEST_F(ViewerPageTest, ThePageAreaIsTheRenderersPictureOfThePageRecord) {
  SetViewerSetting(L"AutoSubPages", 0);
  StartViewer();
  int differing = -1;
  const auto compare = [&] {
    const std::optional<ttx::PageRecord> record = FetchPage(1, 0x00);
    if (!record) return false;
    differing = PixelsDifferingFrom(*record, L"Lucida Console");
    return differing == 0;
  };
  // The page may change between the two pictures: they agree once it holds still.
  EXPECT_TRUE(WaitFor(compare, kLimit)) << differing << " pixels differ";
}

}  // namespace
}  // namespace ttxtest
