// The real viewer's frame driven from outside: its title (the application's
// name, or the "Caption" of the Adaptations key), full screen in and out
// and left when another program is activated, the options dialog changing
// the font and the subpage mode at once, and the toolbar's font menu.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontFamilies.h"
#include "HostProcess.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

// The caption key lives in HKEY_LOCAL_MACHINE. TearDown removes it whether or not the test wrote
// it, so the caption never leaks into another test.
constexpr wchar_t kAdaptationsKey[] = L"Software\\Velmor Tessaline\\lumiview\\Adaptations";

class ViewerFrameTest : public ViewerTest {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdaptationsKey);
    ViewerTest::TearDown();
  }

  // The display's fixed-pitch TrueType families, as the viewer lists them,
  // and one of them that is not `current`.
  static std::wstring OtherFamily(const std::wstring& current, size_t* index) {
    // The screen DC is needed only for listing the families and is released at once. Names are
    // compared case-insensitively.
    HDC screen = GetDC(nullptr);
    const std::vector<std::wstring> families = ttx::viewer::FixedPitchTrueTypeFamilies(screen, 10);
    ReleaseDC(nullptr, screen);
    for (size_t i = 0; i < families.size(); ++i) {
      if (lstrcmpiW(families[i].c_str(), current.c_str()) == 0) continue;
      *index = i;
      return families[i];
    }
    ADD_FAILURE() << "no fixed-pitch TrueType family besides " << testing::PrintToString(current);
    // An empty name means none was found; callers ASSERT that the name is not empty.
    return {};
  }

  // The page window's pixels below the header row, which holds the clock.
  PixelImage PageBelowHeader() const {
    PixelImage pixels = ClientPixels(Windows().page);
    // The header is one twenty-fifth of the page image's height plus kPageMargin. For example, an
    // image 500 pixels high with a margin of 4 drops the top 24 rows.
    const int header = PageImageSize().cy / 25 + kPageMargin;
    // An image no taller than the header becomes an empty one, which CountDiffering then compares
    // by size alone.
    if (pixels.height <= header) return {};
    // Rows are stored one after another, width pixels each, so erasing header * width pixels drops
    // exactly the top rows.
    pixels.pixels.erase(pixels.pixels.begin(), pixels.pixels.begin() + static_cast<ptrdiff_t>(header) * pixels.width);
    pixels.height -= header;
    return pixels;
  }

  static int CountDiffering(const PixelImage& a, const PixelImage& b) {
    // -1 on a size mismatch is non-zero, so the waits below count a change of size as the page
    // being drawn anew.
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
    return differing;
  }
};

TEST_F(ViewerFrameTest, TheTitleIsTheApplicationsNameOrTheAdaptationsCaption) {
  StartViewer();
  EXPECT_EQ(WindowText(Windows().frame), L"Obsidane Teletext");
  // The viewer is closed so that the next start sees the Caption value.
  ASSERT_TRUE(CloseViewer());

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAdaptationsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring caption = L"QORTEL Teletext";
  RegSetValueExW(key, L"Caption", 0, REG_SZ, reinterpret_cast<const BYTE*>(caption.c_str()),
                 static_cast<DWORD>((caption.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  StartViewer();
  EXPECT_EQ(WindowText(Windows().frame), caption);
  GoTo(2, 0x00);  // a page change keeps it
  EXPECT_EQ(WindowText(Windows().frame), caption);
}

TEST_F(ViewerFrameTest, FullScreenCoversTheScreenAndIsLeftWhenAnotherProgramIsActivated) {
  StartViewer();
  const HWND frame = Windows().frame;
  RECT before{};
  GetWindowRect(frame, &before);

  // Full screen must fill the screen exactly, stay on top, and drop the menu, the status bar and
  // the page's client edge.
  Command(CmdToggleFullScreen);
  ASSERT_TRUE(FullScreen());
  RECT rect{};
  GetWindowRect(frame, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetMenu(frame), nullptr);
  EXPECT_FALSE(IsWindowVisible(Windows().statusBar));
  EXPECT_FALSE(GetWindowLongW(Windows().page, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The page counts as drawn once it has more than 5000 non-black pixels.
  EXPECT_TRUE(WaitFor([&] { return CountNonBlack(ClientPixels(Windows().page)) > 5000; }, kLimit));
  EXPECT_EQ(SaveScreenshot(frame, "viewer-full-screen"), S_OK);

  Command(CmdToggleFullScreen);
  ASSERT_FALSE(FullScreen());
  GetWindowRect(frame, &rect);
  // Leaving full screen must restore the window exactly to the place it had before.
  EXPECT_TRUE(EqualRect(&rect, &before)) << "the window's place before full screen";
  EXPECT_FALSE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(GetMenu(frame), nullptr);
  EXPECT_TRUE(IsWindowVisible(Windows().statusBar));

  // Another program comes to the front: the viewer leaves full screen.
  Command(CmdToggleFullScreen);
  ASSERT_TRUE(FullScreen());
  // This window belongs to the test's own thread, so bringing it to the front activates another
  // program's window.
  const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                     100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  EXPECT_TRUE(WaitFor(
      [&] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        return !FullScreen();
      },
      kLimit))
      << "the viewer stayed full screen behind another program";
  DestroyWindow(other);
  EXPECT_NE(GetMenu(frame), nullptr);
}

TEST_F(ViewerFrameTest, TheOptionsDialogChangesTheFontAndTheSubPageModeAtOnce) {
  StartViewer();
  // With the Received subpage mode checked at start, the page window has no vertical scroll bar.
  EXPECT_FALSE(GetWindowLongW(Windows().page, GWL_STYLE) & WS_VSCROLL);
  const PixelImage before = PageBelowHeader();
  size_t fontIndex = 0;
  const std::wstring font = OtherFamily(L"Lucida Console", &fontIndex);
  ASSERT_FALSE(font.empty());

  PostMessageW(Windows().frame, WM_COMMAND, CmdOptions, 0);
  HWND dialog = nullptr;
  // The dialog is found by class alone and its caption checked after, so a wrong dialog names
  // itself in the failure.
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(ViewerId(), L"#32770")) != nullptr; }, kLimit))
      << "no options dialog";
  EXPECT_EQ(WindowText(dialog), L"Teletext Options");
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_OPTIONS_SUBPAGES_RECEIVED, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SaveWindowScreenshot(dialog, "viewer-options"), S_OK);

  // Both changes are sent, so they are made before OK is posted. CB_SETCURSEL sends no
  // notification, while BM_CLICK clicks the radio button as the mouse does.
  SendDlgItemMessageW(dialog, IDC_OPTIONS_FONT, CB_SETCURSEL, fontIndex, 0);
  SendDlgItemMessageW(dialog, IDC_OPTIONS_SUBPAGES_MANUAL, BM_CLICK, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kLimit)) << "the dialog stayed open";

  // Both at once: the subpage bar is there and the page is drawn anew.
  EXPECT_TRUE(WaitFor([&] { return (GetWindowLongW(Windows().page, GWL_STYLE) & WS_VSCROLL) != 0; }, kLimit))
      << "no subpage scroll bar";
  int differing = 0;
  // differing keeps the last count, so the failure message can show it.
  EXPECT_TRUE(WaitFor([&] { return (differing = CountDiffering(before, PageBelowHeader())) != 0; }, kLimit))
      << "the page looks as before: " << differing;
  ASSERT_TRUE(CloseViewer());
  // The settings are read after the viewer has closed; AutoSubPages 0 matches the Manual button
  // clicked above.
  EXPECT_EQ(ViewerSettingString(L"FontName"), font);
  EXPECT_EQ(ViewerSettingDword(L"AutoSubPages"), 0u);
}

TEST_F(ViewerFrameTest, TheFontMenuDrawsThePageInTheChosenFont) {
  StartViewer();
  const PixelImage before = PageBelowHeader();
  size_t fontIndex = 0;
  const std::wstring font = OtherFamily(L"Lucida Console", &fontIndex);
  ASSERT_FALSE(font.empty());

  // fontIndex from OtherFamily picks the same family's item in the toolbar's drop-down menu.
  ChooseFromDropDown(CmdFontMenu, static_cast<int>(fontIndex), "viewer-font-menu");

  int differing = 0;
  EXPECT_TRUE(WaitFor([&] { return (differing = CountDiffering(before, PageBelowHeader())) != 0; }, kLimit))
      << "the page looks as before: " << differing;
  ASSERT_TRUE(CloseViewer());
  EXPECT_EQ(ViewerSettingString(L"FontName"), font);
}

}  // namespace
}  // namespace ttxtest
