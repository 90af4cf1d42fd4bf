// The links of the real viewer's page, used as a person uses them: Ctrl+R,
// G, Y and B follow the FastText links; a click on a link goes to its page;
// the pointer over a link underlines it and shows the link cursor; Tab and
// Shift+Tab move the keyboard focus through the links and Enter follows the
// focused one; the context menu over a link ends with the link's item,
// which follows it; with "show links" off nothing is underlined.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "GdiHandles.h"
#include "HResultAssertions.h"
#include "HostProcess.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "SpacingAttributes.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

class ViewerLinkTest : public ViewerTest {
 protected:
  // Shows a story page of magazine 1 with one subpage (whose four FastText
  // links all lead elsewhere) and returns its links as the viewer renders
  // them.
  std::unique_ptr<ttx::CLinkCollection> ShowStory() {
    for (const ttx::gen::Page& page : Service().pages)
      if (page.magazine == 1 && page.page != 0x00 && page.kind == ttx::gen::PageKind::Normal &&
          page.subpages.size() == 1) {
        m_story = &page;
        break;
      }
    EXPECT_TRUE(m_story) << "no story page in magazine 1";
    if (!m_story) return nullptr;
    GoTo(m_story->magazine, m_story->page);
    const std::optional<ttx::PageRecord> record = FetchPage(m_story->magazine, m_story->page);
    EXPECT_TRUE(record);
    if (!record) return nullptr;
    auto links = RenderedLinks(*record);
    EXPECT_EQ(links->FastTextCount(), 4u) << "a story page has four FastText links";
    return links;
  }
  void ShowStoryAgain() { GoTo(m_story->magazine, m_story->page); }

  std::wstring LinkTarget(const ttx::CLinkFastText& link) const {
    return PagePaneText(link.Magazine(), link.Page());
  }

  // The middle of `link` in the page window's client coordinates.
  static POINT Middle(const ttx::CLinkItem& link) {
    const ttx::PixelRect& r = link.Rect();
    return {kPageMargin + (r.left + r.right) / 2, kPageMargin + (r.top + r.bottom) / 2};
  }

  // The pointer to `client` of the page window, as the mouse moves it.
  void MoveTo(POINT client) const {
    POINT screen = client;
    ClientToScreen(Windows().page, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(Windows().page, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
  }

  // Every pixel of the underline of `link` (2 pixels above its bottom) in
  // the link's colour.
  bool Underlined(const ttx::CLinkItem& link) const {
    const PixelImage pixels = ClientPixels(Windows().page);
    const ttx::PixelRect& r = link.Rect();
    if (pixels.Empty() || r.right <= r.left) return false;
    const int y = kPageMargin + r.bottom - 2;
    for (int x = kPageMargin + r.left; x < kPageMargin + r.right; ++x)
      if (pixels.At(x, y) != ttx::kTeletextColours[static_cast<size_t>(link.Colour())]) return false;
    return true;
  }

  // The cursor the system shows now (a handle of the viewer's: the same
  // cursor has another handle in this process).
  static HCURSOR ShownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
  }

  // The page window as on screen (the viewer's own DC is not ours to copy).
  void SavePageScreenshot(const std::string& name) const {
    RECT client{};
    POINT origin{0, 0};
    ASSERT_TRUE(GetClientRect(Windows().page, &client) && ClientToScreen(Windows().page, &origin));
    OffsetRect(&client, origin.x, origin.y);
    ttx::com::CBitmap shot(CaptureScreenArea(client));
    ASSERT_TRUE(shot);
    EXPECT_HR(SaveScreenshot(shot.Get(), name), S_OK);
  }

  const ttx::gen::Page* m_story = nullptr;
};

TEST_F(ViewerLinkTest, ControlAndTheColourKeysFollowTheFastTextLinks) {
  StartViewer();
  const auto links = ShowStory();
  ASSERT_TRUE(links && links->FastTextCount() == 4u);
  const WORD keys[] = {'R', 'G', 'Y', 'B'};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ShowStoryAgain();
    PressKey(keys[i], VK_CONTROL);
    EXPECT_TRUE(WaitForPane(kPagePane, LinkTarget(links->FastText(i))));
  }
}

TEST_F(ViewerLinkTest, AClickOnALinkGoesToItsPage) {
  StartViewer();
  const auto links = ShowStory();
  ASSERT_TRUE(links && links->FastTextCount() == 4u);
  for (size_t i : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(i);
    ShowStoryAgain();
    const POINT middle = Middle(links->FastText(i));
    PostMessageW(Windows().page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
    PostMessageW(Windows().page, WM_LBUTTONUP, 0, MAKELPARAM(middle.x, middle.y));
    EXPECT_TRUE(WaitForPane(kPagePane, LinkTarget(links->FastText(i))));
  }
}

TEST_F(ViewerLinkTest, ThePointerAndTheKeyboardFocusUnderlineLinksAndEnterFollowsTheFocusedOne) {
  StartViewer();
  const auto links = ShowStory();
  ASSERT_TRUE(links && links->FastTextCount() == 4u);
  const ttx::CLinkFastText& red = links->FastText(0);
  const ttx::CLinkFastText& green = links->FastText(1);
  const POINT away{1, 1};
  MoveTo(away);
  Settle();
  EXPECT_FALSE(Underlined(red));
  const HCURSOR arrow = ShownCursor();
  ASSERT_TRUE(arrow);

  MoveTo(Middle(red));
  EXPECT_TRUE(WaitFor([&] { return Underlined(red); }, kLimit)) << "the link under the pointer is not underlined";
  EXPECT_TRUE(WaitFor([&] { return ShownCursor() != arrow; }, kLimit)) << "the pointer over a link is the arrow";

  PressKey(VK_TAB);
  PressKey(VK_TAB);  // the first Tab focuses the first link, the second the green one
  EXPECT_TRUE(WaitFor([&] { return Underlined(green); }, kLimit)) << "the focused link is not underlined";
  SavePageScreenshot("viewer-links");
  PressKey(VK_TAB, VK_SHIFT);  // back to the red one
  EXPECT_TRUE(WaitFor([&] { return !Underlined(green); }, kLimit)) << "Shift+Tab kept the focus on the green link";
  PressKey(VK_TAB);
  EXPECT_TRUE(WaitFor([&] { return Underlined(green); }, kLimit)) << "Tab did not come back to the green link";

  MoveTo(away);
  EXPECT_TRUE(WaitFor([&] { return !Underlined(red); }, kLimit)) << "leaving the link kept its underline";
  EXPECT_TRUE(WaitFor([&] { return ShownCursor() == arrow; }, kLimit)) << "leaving the link kept the link cursor";
  EXPECT_TRUE(Underlined(green)) << "the focus went with the pointer";

  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitForPane(kPagePane, LinkTarget(green)));
}

TEST_F(ViewerLinkTest, TheContextMenuOverALinkEndsWithItsItemWhichFollowsIt) {
  StartViewer();
  const auto links = ShowStory();
  ASSERT_TRUE(links && links->FastTextCount() == 4u);
  const ttx::CLinkFastText& yellow = links->FastText(2);
  MoveTo(Middle(yellow));
  ASSERT_TRUE(WaitFor([&] { return Underlined(yellow); }, kLimit)) << "the pointer is not over the link";

  // The last item: "Go to page" and the link's page.
  ChooseLastContextMenuItem(Middle(yellow), "viewer-link-context-menu");
  EXPECT_TRUE(WaitForPane(kPagePane, LinkTarget(yellow)));
}

TEST_F(ViewerLinkTest, WithShowLinksOffNothingIsUnderlined) {
  StartViewer();
  const auto links = ShowStory();
  ASSERT_TRUE(links && links->FastTextCount() == 4u);
  MoveTo({1, 1});
  Settle();
  const HCURSOR arrow = ShownCursor();
  Command(CmdToggleShowLinks);
  MoveTo(Middle(links->FastText(2)));
  EXPECT_TRUE(WaitFor([&] { return ShownCursor() != arrow; }, kLimit)) << "the link is still a link";
  EXPECT_FALSE(Underlined(links->FastText(2)));
  Command(CmdToggleShowLinks);
  EXPECT_TRUE(WaitFor([&] { return Underlined(links->FastText(2)); }, kLimit));
}

}  // namespace
}  // namespace ttxtest
