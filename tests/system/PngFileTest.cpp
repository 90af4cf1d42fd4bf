// PNG files through WIC: bitmaps of both kinds written and read back pixel
// for pixel, screenshots where tests put them, and clear failures that
// leave no file behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DibSurface.h"
#include "GdiHandles.h"
#include "HResultAssertions.h"
#include "PngFile.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "TextConversion.h"

namespace {

using ttxtest::CDibSurface;
using ttxtest::PixelImage;

constexpr int kWidth = 37;  // odd, so that rows need padding in 24-bit form
constexpr int kHeight = 11;

// WIC is reached through COM, so each test gets its own apartment.
class PngFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

// Every colour of the teletext palette (magenta is 250, 0, 250) in stripes,
// and a gradient, drawn on `dc`.
void DrawPattern(HDC dc) {
  // COLORREF is 0x00BBGGRR, so 0x0000FF is red. Eight 4-pixel stripes fill x 0-31 of rows 0-5. The
  // gradient fills rows 6-10, and its largest channel value, 36 * 7 = 252, stays within a byte.
  const COLORREF palette[] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFA00FA, 0xFFFF00, 0xFFFFFF};
  for (int i = 0; i < 8; ++i) ttx::com::FillSolidRect(dc, RECT{i * 4, 0, i * 4 + 4, 6}, palette[i]);
  for (int x = 0; x < kWidth; ++x) {
    ttx::com::FillSolidRect(dc, RECT{x, 6, x + 1, kHeight}, RGB(x * 7, 255 - x * 5, x * 3));
  }
}

// A device-dependent bitmap as the renderer makes them, with the pattern.
ttx::com::CBitmap DisplayBitmapWithPattern() {
  // Compatible with the display, so the bitmap is device-dependent. Locals are destroyed in
  // reverse order of declaration: the selection, then the memory DC, then the display DC.
  ttx::com::CCreatedDc display(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
  ttx::com::CBitmap bitmap(CreateCompatibleBitmap(display.Get(), kWidth, kHeight));
  ttx::com::CCreatedDc memory(CreateCompatibleDC(display.Get()));
  ttx::com::CSelection selection(memory.Get(), bitmap.Get());
  DrawPattern(memory.Get());
  return bitmap;
}

// Names only the first three differing pixels, then fails on the total count.
void ExpectSamePixels(const PixelImage& actual, const PixelImage& expected) {
  ASSERT_FALSE(expected.Empty());
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  int different = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      if (++different <= 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": got 0x" << std::hex << actual.At(x, y) << ", want 0x"
                      << expected.At(x, y);
      }
    }
  }
  EXPECT_EQ(different, 0);
}

TEST_F(PngFileTest, DisplayBitmapReadsBackPixelForPixel) {
  const ttx::com::CBitmap bitmap = DisplayBitmapWithPattern();
  ASSERT_TRUE(bitmap);
  const std::wstring path = ttx::Widen(ttxtest::ScratchFile("display.png"));
  ASSERT_HR(ttx::com::WritePngFile(bitmap.Get(), path.c_str()), S_OK);
  ExpectSamePixels(ttxtest::ReadPngPixels(path), ttxtest::BitmapPixels(bitmap.Get()));
}

// The expected pixels come straight from the DIB section's memory, not from BitmapPixels. The
// negative height makes the rows top-down, and GdiFlush makes sure batched drawing has reached the
// bits before they are read.
TEST_F(PngFileTest, ScreenshotOfADibSectionGoesUnderTheBuildTree) {
  PixelImage expected;
  ttx::com::CBitmap bitmap;
  {
    // The DIB section's own pixels, then the bitmap out of its DC.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = ttx::com::CBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(bitmap);
    ttx::com::CCreatedDc memory(CreateCompatibleDC(nullptr));
    ttx::com::CSelection selection(memory.Get(), bitmap.Get());
    DrawPattern(memory.Get());
    GdiFlush();
    expected = ttxtest::PixelsFromBgrx(kWidth, kHeight, static_cast<const uint32_t*>(bits));
  }
  const std::wstring path = ttxtest::ScreenshotPath("PngFileTest-pattern");
  // Removing any earlier file keeps a stale screenshot from passing the read-back.
  std::filesystem::remove(path);
  ASSERT_HR(ttxtest::SaveScreenshot(bitmap.Get(), "PngFileTest-pattern"), S_OK);
  EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "screenshots");
  ExpectSamePixels(ttxtest::ReadPngPixels(path), expected);
}

// Both null arguments fail with E_INVALIDARG. A path into a missing folder fails with whatever
// code WIC gives. None of the three leaves a file.
TEST_F(PngFileTest, FailuresSayWhyAndLeaveNoFile) {
  const ttx::com::CBitmap bitmap = DisplayBitmapWithPattern();
  ASSERT_TRUE(bitmap);
  const std::wstring path = ttx::Widen(ttxtest::ScratchFile("failure.png"));
  EXPECT_HR(ttx::com::WritePngFile(nullptr, path.c_str()), E_INVALIDARG);
  EXPECT_HR(ttx::com::WritePngFile(bitmap.Get(), nullptr), E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(path));

  const std::wstring missingFolder = ttx::Widen(ttxtest::ScratchFile("no-such-folder")) + L"\\page.png";
  const HRESULT hr = ttx::com::WritePngFile(bitmap.Get(), missingFolder.c_str());
  EXPECT_TRUE(FAILED(hr)) << "got hr 0x" << std::hex << hr;
  EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

}  // namespace
