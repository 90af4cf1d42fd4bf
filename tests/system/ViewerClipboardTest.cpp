// Cells of the real viewer leaving it, as another program receives them:
// Copy without a selection puts the whole page on the clipboard as 25 lines
// of 39 characters; a selected "1" and one-half sign arrive as "1.50"; the
// text stays when the viewer has ended; the rich text reads back in a rich
// edit control in the viewer's face; the bitmap has a page's 4:3
// proportions; and a selection dragged onto a window of this test drops its
// text there.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CellGeometry.h"
#include "CellText.h"
#include "GdiHandles.h"
#include "HResultAssertions.h"
#include "HostProcess.h"
#include "PageDataFormats.h"
#include "RichTextView.h"
#include "Screenshot.h"
#include "SingleInterfaceObject.h"
#include "TextConversion.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr wchar_t kFace[] = L"Courier New";
// Page 1A5, row 11: an alpha white code, then "Insertion loss 1" and the
// one-half sign (code 0x5C) and " dB" in bytes 3-22.
constexpr int kEngineeringPage = 0xA5;
constexpr ttx::PageSelection kHalfRun{11, 3, 22};
constexpr char kHalfText[] = "Insertion loss 1.50 dB\r\n";

// What the clipboard holds in `format`, read as any program reads it.
class ClipboardContents {
 public:
  ClipboardContents() : m_open(OpenClipboard(nullptr) != FALSE) {}
  ~ClipboardContents() {
    if (m_open) CloseClipboard();
  }
  bool Open() const { return m_open; }

  std::optional<std::string> Bytes(UINT format) const {
    HANDLE data = GetClipboardData(format);
    if (!data) return std::nullopt;
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) return std::nullopt;
    std::string text(bytes, strnlen(bytes, GlobalSize(data)));
    GlobalUnlock(data);
    return text;
  }
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)); }

 private:
  bool m_open;
};

void EmptyTheClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

// The lines of `text`, without their CR LF; a last line without one is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A window of this test that takes drops and keeps the text of the last one.
class CTextDropTarget final : public CSingleInterfaceObject<IDropTarget> {
 public:
  static CTextDropTarget* Create() { return new CTextDropTarget(); }

  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) noexcept override {
    offered = *effect;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) noexcept override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() noexcept override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      text = static_cast<const char*>(GlobalLock(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
      ReleaseStgMedium(&medium);
    }
    *effect = DROPEFFECT_COPY;
    dropped = true;
    return S_OK;
  }

  DWORD offered = 0;
  std::string text;
  bool dropped = false;

 private:
  CTextDropTarget() = default;
  ~CTextDropTarget() override = default;
};

class ViewerClipboardTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    SetViewerSetting(L"FontName", kFace);
    EmptyTheClipboard();
  }

  // Copy, and wait until the clipboard offers text.
  void CopyAndWait() const {
    Command(CmdCopy);
    EXPECT_TRUE(WaitFor([] { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }, kLimit))
        << "nothing came to the clipboard";
  }

  void ShowHalfSelected() {
    GoTo(1, kEngineeringPage, ttx::PackSelection(kHalfRun));
  }
};

TEST_F(ViewerClipboardTest, CopyWithoutSelectionGivesTheWholePageAsLinesOfThirtyNine) {
  StartViewer();
  CopyAndWait();
  const std::optional<ttx::PageRecord> page = FetchPage(1, 0x00);
  ASSERT_TRUE(page);
  ClipboardContents clipboard;
  ASSERT_TRUE(clipboard.Open());
  const std::optional<std::string> text = clipboard.Bytes(CF_TEXT);
  ASSERT_TRUE(text);

  // A row under a double-height row is covered and gives no line (page
  // 100 has its title in double height): 25 lines less those.
  size_t covered = 0;
  for (int row = 0; row < 24; ++row) covered += ttx::HasDoubleHeightCode(*page, row) ? 1 : 0;
  const std::vector<std::string> lines = Lines(*text);
  EXPECT_EQ(lines.size(), 25u - covered) << *text;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 39u) << "line " << i;
  EXPECT_EQ(text->size(), lines.size() * 41u) << "every line ends in CR LF";
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 7), std::string(7, ' ')) << "header bytes 3-9";

  // Rows 1-24 as the page record has them (the header carries the clock).
  const std::u16string cells = ttx::CellRangeText(*page, {1, 3, 24, 41}, {});
  const std::string want = ttx::SpellOutFractions(ttx::Narrow(std::wstring(cells.begin(), cells.end())));
  EXPECT_EQ(text->substr(41), want);
}

TEST_F(ViewerClipboardTest, SelectedOneAndAHalfCopiesAsOnePointFifty) {
  StartViewer();
  ShowHalfSelected();
  CopyAndWait();
  ClipboardContents clipboard;
  ASSERT_TRUE(clipboard.Open());
  EXPECT_EQ(clipboard.Bytes(CF_TEXT), std::optional<std::string>(kHalfText));
}

TEST_F(ViewerClipboardTest, CopiedTextStaysAfterTheViewerEnds) {
  StartViewer();
  ShowHalfSelected();
  CopyAndWait();
  ASSERT_TRUE(CloseViewer());
  ClipboardContents clipboard;
  ASSERT_TRUE(clipboard.Open());
  EXPECT_EQ(clipboard.Bytes(CF_TEXT), std::optional<std::string>(kHalfText));
}

TEST_F(ViewerClipboardTest, RichTextReadsBackInTheViewersFace) {
  StartViewer();
  ShowHalfSelected();
  CopyAndWait();
  std::optional<std::string> rtf;
  {
    ClipboardContents clipboard;
    ASSERT_TRUE(clipboard.Open());
    rtf = clipboard.Bytes(RegisterClipboardFormatW(L"Rich Text Format"));
  }
  ASSERT_TRUE(rtf);
  EXPECT_EQ(rtf->rfind("{\\rtf", 0), 0u) << *rtf;

  const CRichTextView view(*rtf);
  ASSERT_NE(view.Window(), nullptr);
  EXPECT_EQ(view.Text().substr(0, 18), L"Insertion loss 1\u00BD ");
  EXPECT_EQ(view.Face(), kFace) << "one face for all of it";
  EXPECT_HR(SaveScreenshot(view.Window(), "viewer-copied-rich-text"), S_OK);
}

TEST_F(ViewerClipboardTest, BitmapOfTheWholePageIsFourByThree) {
  StartViewer();
  CopyAndWait();
  ClipboardContents clipboard;
  ASSERT_TRUE(clipboard.Open());
  HBITMAP bitmap = clipboard.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  BITMAP size{};
  ASSERT_NE(GetObjectW(bitmap, sizeof size, &size), 0);
  const SIZE want = ttx::display::PageBitmapSize(ttx::kPageCells, kFace);
  EXPECT_EQ(size.bmWidth, want.cx);
  EXPECT_EQ(size.bmHeight, want.cy);
  EXPECT_EQ(size.bmWidth * 3, size.bmHeight * 4);
  const PixelImage pixels = BitmapPixels(bitmap);
  EXPECT_GT(CountNonBlack(pixels), 1000) << "the page is drawn";
  EXPECT_HR(SaveScreenshot(bitmap, "viewer-copied-bitmap"), S_OK);
}

TEST_F(ViewerClipboardTest, DraggedSelectionDropsItsTextOnAnotherWindow) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  StartViewer();
  ShowHalfSelected();

  // A drop window of this test, away from the viewer's page.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"drop here", WS_POPUP | WS_VISIBLE, screenWidth - 220,
                                screenHeight - 120, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CTextDropTarget* target = CTextDropTarget::Create();
  ASSERT_HR(RegisterDragDrop(window, target), S_OK);
  SetCursorPos(screenWidth - 120, screenHeight - 70);

  // The button goes down in the selection and the mouse moves on with it.
  const SIZE image = PageImageSize();
  const std::optional<ttx::CellLayout> layout = ttx::LayOutCells(ttx::kPageCells, image.cx, image.cy);
  ASSERT_TRUE(layout);
  int top = kPageMargin;
  for (int row = 0; row < kHalfRun.Row; ++row) top += layout->grid.rowHeights[static_cast<size_t>(row)];
  const POINT down{kPageMargin + layout->columnLefts[6] + 2, top + 2};
  PostMessageW(Windows().page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
  PostMessageW(Windows().page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(down.x + 30, down.y + 10));

  // The viewer's drag calls this thread's target, and releases it at the
  // end: its calls come as messages, so this thread pumps while it waits.
  const auto pumping = [](auto condition) {
    return [condition] {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      return condition();
    };
  };
  const bool dropped = WaitFor(pumping([&] { return target->dropped; }), kLimit);
  EXPECT_TRUE(dropped) << "nothing was dropped on the test's window";
  EXPECT_EQ(target->text, kHalfText);
  EXPECT_EQ(target->offered, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_LINK));
  if (!dropped) SaveScreen("viewer-drag-not-dropped");
  const HWND frame = Windows().frame;
  EXPECT_TRUE(WaitFor(pumping([frame] { return WaitForQueue(frame, std::chrono::milliseconds(200)); }), kLimit))
      << "the viewer did not come back from the drag";

  EXPECT_HR(RevokeDragDrop(window), S_OK);
  DestroyWindow(window);
  EXPECT_EQ(target->Release(), 0u);
  OleUninitialize();
}

}  // namespace
}  // namespace ttxtest
