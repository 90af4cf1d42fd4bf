// Flashing on a real window: a page image painted at the window's margins,
// its flashing cells hidden by CFlashList::Hide on the window's own DC and
// painted back after CFlashList::Show, read back from the screen through the
// tests' window screenshots (under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include "GdiFlashList.h"
#include "GdiHandles.h"
#include "HResultAssertions.h"
#include "PageBitmapRenderer.h"
#include "PixelImage.h"
#include "RenderTestSupport.h"
#include "Screenshot.h"

namespace ttxtest {
namespace {

using ttx::display::CFlashList;

constexpr int kMarginX = 7, kMarginY = 5;
constexpr int kPageWidth = 39 * 10, kPageHeight = 25 * 12;
// A COLORREF is laid out as 0x00BBGGRR, so this is pure red. Every flashing cell of the test page
// is expected to have it as its background.
constexpr COLORREF kRed = 0x0000FF;
constexpr wchar_t kClassName[] = L"TtxFlashTestWindow";

// Paints the page bitmap kept in its user data at the margins.
LRESULT CALLBACK PageImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Erasing with the class's gray brush and every other message go to the default procedure. Only
  // the copy of the page image happens here.
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const auto image = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, GWLP_USERDATA));
  ttx::com::CCreatedDc source(CreateCompatibleDC(dc));
  {
    // The inner scope ends the bitmap's selection before the memory DC itself goes at the
    // function's end.
    ttx::com::CSelection selection(source.Get(), image);
    BitBlt(dc, kMarginX, kMarginY, kPageWidth, kPageHeight, source.Get(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
  return 0;
}

class FlashWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Setup runs for every test, so TearDown must unregister the class. Otherwise the next
    // RegisterClassW fails because the class already exists.
    ASSERT_HR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PageImageProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    // Topmost and frameless, so the client area is the whole window and nothing covers it: 390 + 2
    // × 7 = 404 by 300 + 2 × 5 = 310 pixels.
    m_window = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"flash", WS_POPUP, 0, 0, kPageWidth + 2 * kMarginX,
                               kPageHeight + 2 * kMarginY, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(m_window, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (m_window) DestroyWindow(m_window);
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    CoUninitialize();
  }

  // The window's client area as it is on the screen now, saved as `name`.
  PixelImage Screen(const char* name) {
    // Pending WM_PAINT messages are dispatched and GDI's batch is flushed first, so the capture
    // sees every draw made so far.
    Pump();
    EXPECT_HR(SaveScreenshot(m_window, name), S_OK);
    return ReadPngPixels(ScreenshotPath(name));
  }
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    GdiFlush();
  }

  HWND m_window = nullptr;
};

TEST_F(FlashWindowTest, HideCoversTheCellsAndShowPaintsThemBack) {
  const ttx::PageRecord page = MakePage(
      {}, {{3, Code(0x01) + Code(0x1D) + Code(0x07) + Code(0x08) + "FLASHING"}, {4, " STEADY TEXT"}});
  ttx::display::CPageBitmapRenderer renderer;
  CFlashList flashes;
  STGMEDIUM medium{};
  ASSERT_HR(renderer.RenderToBitmap(page, ttx::kPageCells, kPageWidth, kPageHeight, &flashes, nullptr, &medium),
            S_OK);
  ttx::com::CBitmap image(medium.hBitmap);
  // Flash cells are in page-bitmap coordinates. The offset moves Hide and Show onto the client
  // area, where the image sits 7 and 5 pixels in.
  flashes.SetOffset(kMarginX, kMarginY);
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(image.Get()));
  ShowWindow(m_window, SW_SHOWNOACTIVATE);
  UpdateWindow(m_window);

  const PixelImage shown = Screen("FlashWindowTest-shown");
  ASSERT_FALSE(shown.Empty());
  const PixelImage picture = BitmapPixels(image.Get());
  ASSERT_FALSE(picture.Empty());
  // Counts the page pixels whose screen copy differs from the bitmap; a single one fails the test.
  int different = 0;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) different += shown.At(x + kMarginX, y + kMarginY) != picture.At(x, y);
  }
  ASSERT_EQ(different, 0) << "the window does not show the page image";

  // Hide fills the cells straight on the window's DC, so the following screenshot already shows
  // them covered.
  flashes.Hide(m_window, nullptr);
  const PixelImage hidden = Screen("FlashWindowTest-hidden");
  ASSERT_FALSE(hidden.Empty());
  // The shown picture with every moved cell filled with its background.
  PixelImage expected = shown;
  for (const ttx::FlashCell& cell : flashes.Cells()) {
    EXPECT_EQ(cell.Background, kRed);
    for (int y = cell.Top + kMarginY; y < cell.Top + kMarginY + cell.Height; ++y) {
      for (int x = cell.Left + kMarginX; x < cell.Left + kMarginX + cell.Width; ++x) {
        expected.pixels[static_cast<size_t>(y) * expected.width + x] = kRed;
      }
    }
  }
  // Guards against a vacuous pass: if the cells were already red, hiding would prove nothing.
  EXPECT_NE(expected.pixels, shown.pixels) << "the flashing letters were already invisible";
  EXPECT_EQ(hidden.pixels, expected.pixels);
  const ttx::FlashCell& first = flashes.Cells().front();

  // Validating first leaves Show's invalidation as the only update region. That region is expected
  // to be one rectangle spanning the first cell's rows, from the first cell's left to the last
  // cell's right.
  ValidateRect(m_window, nullptr);
  flashes.Show(m_window);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(m_window, &update, FALSE));
  EXPECT_EQ(update.left, first.Left + kMarginX);
  EXPECT_EQ(update.top, first.Top + kMarginY);
  EXPECT_EQ(update.right, flashes.Cells().back().Left + flashes.Cells().back().Width + kMarginX);
  EXPECT_EQ(update.bottom, first.Top + first.Height + kMarginY);
  // The repaint copies the bitmap back through PageImageProc, so the restored screen must equal
  // the first capture exactly.
  UpdateWindow(m_window);
  const PixelImage restored = Screen("FlashWindowTest-restored");
  EXPECT_EQ(restored.pixels, shown.pixels);
}

}  // namespace
}  // namespace ttxtest
