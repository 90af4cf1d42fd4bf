// The real viewer driven as a person drives it from page to page: typed
// page numbers with the green field, next and previous page across
// magazines and past hexadecimal pages, back and forward at both ends of
// the history, the subpage commands, cells selected by dragging the mouse across half cells and
// Select All, and full screen by double click, where the cursor hides while
// the mouse rests and the context menu offers to leave.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

#include "CellGeometry.h"
#include "CellSelection.h"
#include "HostProcess.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSubPagePane = 2;

class ViewerNavigationTest : public ViewerTest {
 protected:
  // Asks for the page whether or not the service has it, and waits until
  // the page pane names it.
  void Show(int magazine, int page) const {
    const ttx::PageAddress address{ttx::kCurrentStation, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), 0, {}};
    SendRegistered(Windows().frame, L"WM_TT_GOTOPAGE", ttx::PackPageAddress(address), 0);
    Settle();
    EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(magazine, page)));
  }

  // The toolbar's Back and Forward buttons, once the idle update has run.
  void ExpectHistoryButtons(bool back, bool forward) const {
    Settle();
    EXPECT_EQ(ButtonEnabled(CmdGoBack), back);
    EXPECT_EQ(ButtonEnabled(CmdGoForward), forward);
  }

  // The mouse at `client` of the page window: the real pointer goes there
  // too (a render asks the window where it is), then the message.
  void Mouse(UINT message, WPARAM keys, POINT client) const {
    POINT screen = client;
    ClientToScreen(Windows().page, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageW(Windows().page, message, keys, MAKELPARAM(client.x, client.y));
    Settle();
  }

  std::optional<ttx::CellLayout> Layout() const {
    const SIZE image = PageImageSize();
    return ttx::LayOutCells(ttx::kPageCells, image.cx, image.cy);
  }
  // The cell's pixels in the page window's client area.
  static RECT CellRect(const ttx::CellLayout& layout, int row, int position) {
    int top = kPageMargin;
    for (int r = 0; r < row; ++r) top += layout.grid.rowHeights[static_cast<size_t>(r)];
    const int left = kPageMargin + layout.columnLefts[static_cast<size_t>(position)];
    return {left, top, left + layout.grid.columnWidths[static_cast<size_t>(position)],
            top + layout.grid.rowHeights[static_cast<size_t>(row)]};
  }

  // The cells of rows 1-24 (row 0 holds the running clock) whose every
  // pixel is the inverse of `plain`, as "row,position" items; compared
  // with the cells of `expected` the same way.
  std::string InvertedCells(const ttx::CellLayout& layout, const PixelImage& plain, const PixelImage& shown) const {
    std::ostringstream cells;
    for (int row = 1; row <= 24; ++row) {
      for (int position = 3; position <= 41; ++position) {
        const RECT cell = CellRect(layout, row, position);
        bool inverted = true;
        for (int y = cell.top; y < cell.bottom && inverted; ++y)
          for (int x = cell.left; x < cell.right && inverted; ++x)
            inverted = shown.At(x, y) == (plain.At(x, y) ^ 0xFFFFFFu);
        if (inverted) cells << row << "," << position << " ";
      }
    }
    return cells.str();
  }
  static std::string CellsOf(const std::optional<ttx::CellSelection>& selection) {
    std::ostringstream cells;
    if (!selection) return {};
    for (int row = std::max(1, int{selection->FirstRow}); row <= selection->LastRow; ++row)
      for (int position = selection->FirstPosition; position <= selection->LastPosition; ++position)
        cells << row << "," << position << " ";
    return cells.str();
  }
  testing::AssertionResult WaitForSelection(const ttx::CellLayout& layout, const PixelImage& plain,
                                            const std::optional<ttx::CellSelection>& expected) const {
    std::string shown;
    const std::string wanted = CellsOf(expected);
    if (WaitFor([&] { return (shown = InvertedCells(layout, plain, ClientPixels(Windows().page))) == wanted; }, kLimit))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "inverted cells " << shown << "\nnot " << wanted;
  }
};

TEST_F(ViewerNavigationTest, TypedDigitsShowTheirPageAndBackspaceTakesThemBack) {
  StartViewer();
  GoTo(2, 0x00);
  // 0 and 9 cannot begin a page number.
  Type(L"0");
  Type(L"9");
  EXPECT_FALSE(PageNumberGreen(Windows().page));

  Type(L"1");
  EXPECT_TRUE(WaitFor([&] { return PageNumberGreen(Windows().page); }, kLimit)) << "no green entry field";
  EXPECT_EQ(SaveWindowScreenshot(Windows().page, "viewer-page-number-entry"), S_OK);
  Type(L"\b");
  EXPECT_TRUE(WaitFor([&] { return !PageNumberGreen(Windows().page); }, kLimit)) << "the digit stayed";
  EXPECT_EQ(Pane(kPagePane), L"Page 200");

  Type(L"10");
  EXPECT_EQ(Pane(kPagePane), L"Page 200") << "two digits are not a page number";
  Type(L"0");
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  // The typed page joined the history.
  Command(CmdGoBack);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 200"));
}

TEST_F(ViewerNavigationTest, NextAndPreviousPageCrossMagazinesAndSkipHexadecimalPages) {
  StartViewer();
  struct Step {
    int magazine, page;
    UINT command;
    const wchar_t* shown;
  };
  const Step steps[] = {
      {1, 0x99, CmdNextPage, L"Page 200"},     {0, 0x99, CmdNextPage, L"Page 100"},
      {1, 0x00, CmdPreviousPage, L"Page 899"}, {1, 0x3A, CmdNextPage, L"Page 140"},
      {1, 0x40, CmdPreviousPage, L"Page 139"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(PagePaneText(step.magazine, step.page)));
    Show(step.magazine, step.page);
    Command(step.command);
    EXPECT_TRUE(WaitForPane(kPagePane, step.shown));
  }
}

TEST_F(ViewerNavigationTest, BackAndForwardStopAtBothEndsOfTheHistory) {
  StartViewer();
  ExpectHistoryButtons(false, false);
  Command(CmdGoBack);
  EXPECT_EQ(Pane(kPagePane), L"Page 100");

  GoTo(2, 0x00);
  GoTo(3, 0x00);  // history: 100 200 300
  Command(CmdGoBack);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 200"));
  ExpectHistoryButtons(true, true);
  Command(CmdGoBack);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 100"));
  ExpectHistoryButtons(false, true);
  Command(CmdGoBack);  // at the first entry: nothing
  EXPECT_EQ(Pane(kPagePane), L"Page 100");

  Command(CmdGoForward);
  Command(CmdGoForward);
  EXPECT_TRUE(WaitForPane(kPagePane, L"Page 300"));
  ExpectHistoryButtons(true, false);
  Command(CmdGoForward);  // at the last entry: nothing
  EXPECT_EQ(Pane(kPagePane), L"Page 300");
}

TEST_F(ViewerNavigationTest, SubPageCommandsStepThroughThePageAndStopFollowingArrivals) {
  StartViewer();
  const ttx::gen::Page& story = PageWithSubPages(1, 3);
  GoTo(story.magazine, story.page);
  ASSERT_TRUE(WaitFor([&] { return Pane(kSubPagePane).size() == 3 && Pane(kSubPagePane).substr(1) == L"/3"; }, kLimit))
      << "the server does not have the three subpages: " << testing::PrintToString(Pane(kSubPagePane));
  struct Step {
    UINT command;
    const wchar_t* shown;
  };
  const Step steps[] = {{CmdLastSubPage, L"3/3"}, {CmdPreviousSubPage, L"2/3"}, {CmdFirstSubPage, L"1/3"},
                        {CmdPreviousSubPage, L"1/3"}, {CmdNextSubPage, L"2/3"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    Command(step.command);
    EXPECT_TRUE(WaitForPane(kSubPagePane, step.shown));
  }
  // The user is navigating: a subpage that arrives refreshes, it is not shown.
  PostMessageW(Windows().page, RegisterWindowMessageW(L"WM_TT_PAGECHANGED"), 2, 0);
  Settle();
  EXPECT_EQ(Pane(kSubPagePane), L"2/3");
}

TEST_F(ViewerNavigationTest, DraggingSelectsTheCellsPastHalfwayAndSelectAllTheWholePage) {
  SetViewerSetting(L"AutoSubPages", 0);
  StartViewer();
  Settle();
  const std::optional<ttx::CellLayout> layout = Layout();
  ASSERT_TRUE(layout);
  const PixelImage plain = ClientPixels(Windows().page);

  // From the middle of row 2, position 5 into row 3: row 3 is past its
  // middle, position 8 one pixel before it, then past it.
  const RECT anchor = CellRect(*layout, 2, 5);
  const RECT reached = CellRect(*layout, 3, 8);
  const int width = reached.right - reached.left;
  const int y = reached.top + (reached.bottom - reached.top) / 2 + 1;
  const POINT down{(anchor.left + anchor.right) / 2, (anchor.top + anchor.bottom) / 2};
  const POINT beforeHalf{reached.left + width / 2 - 1, y};
  const POINT pastHalf{reached.left + (width + 1) / 2, y};
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, down);
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, beforeHalf);
  EXPECT_TRUE(WaitForSelection(*layout, plain, ttx::CellSelection{2, 5, 3, 7}));
  Mouse(WM_MOUSEMOVE, MK_LBUTTON, pastHalf);
  EXPECT_TRUE(WaitForSelection(*layout, plain, ttx::CellSelection{2, 5, 3, 8}));
  Mouse(WM_LBUTTONUP, 0, pastHalf);
  EXPECT_TRUE(WaitForSelection(*layout, plain, ttx::CellSelection{2, 5, 3, 8})) << "the release dropped the selection";
  EXPECT_EQ(SaveWindowScreenshot(Windows().page, "viewer-selection"), S_OK);

  Command(CmdSelectAll);
  EXPECT_TRUE(WaitForSelection(*layout, plain, ttx::WholePage()));
  // A click without a drag clears it.
  Mouse(WM_LBUTTONDOWN, MK_LBUTTON, down);
  Mouse(WM_LBUTTONUP, 0, down);
  EXPECT_TRUE(WaitForSelection(*layout, plain, std::nullopt));
}

TEST_F(ViewerNavigationTest, FullScreenHidesTheRestingCursorAndItsContextMenuLeavesIt) {
  StartViewer();
  const POINT middle{PageImageSize().cx / 2, PageImageSize().cy / 2};
  const Clock::time_point entered = Clock::now();
  Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, middle);
  ASSERT_TRUE(WaitFor([&] { return FullScreen(); }, kLimit)) << "a double click did not enter full screen";
  EXPECT_TRUE(CursorShowing());

  ASSERT_TRUE(WaitFor([] { return !CursorShowing(); }, kLimit)) << "the resting cursor stayed";
  EXPECT_GE(Clock::now() - entered, std::chrono::milliseconds(2900)) << "the cursor hid before 3 s of rest";
  Mouse(WM_MOUSEMOVE, 0, {middle.x + 10, middle.y});
  EXPECT_TRUE(WaitFor([] { return CursorShowing(); }, kLimit)) << "a movement did not show the cursor";

  // The context menu's last item is "Exit Full Screen".
  ChooseLastContextMenuItem(middle, "viewer-context-menu-full-screen");
  EXPECT_TRUE(WaitFor([&] { return !FullScreen(); }, kLimit)) << "the context menu did not leave full screen";
  EXPECT_TRUE(CursorShowing());
}

TEST_F(ViewerNavigationTest, AMissingHelpFileIsNamedAndTheViewerGoesOn) {
  StartViewer();
  PostMessageW(Windows().frame, WM_COMMAND, CmdHelp, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(ViewerId(), L"#32770")) != nullptr; }, kLimit))
      << "no message box";
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) text += WindowText(child);
  EXPECT_NE(text.find(L"\\Teletext Pagoran.Hlp"), std::wstring::npos) << testing::PrintToString(text);
  EXPECT_EQ(SaveWindowScreenshot(box, "viewer-help-missing"), S_OK);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, kLimit)) << "the message box stayed";
  EXPECT_TRUE(ProcessesNamed(L"winhlp32.exe").empty()) << "the help program was started for a missing file";
  GoTo(2, 0x00);  // the viewer goes on
}

}  // namespace
}  // namespace ttxtest
