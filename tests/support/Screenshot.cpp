#include "Screenshot.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "GdiHandles.h"
#include "PixelImage.h"
#include "PngFile.h"
#include "TestPaths.h"
#include "TextConversion.h"

namespace ttxtest {

std::wstring ScreenshotPath(const std::string& name) {
  const char* build = std::getenv("TTX_TEST_BIN_DIR");
  const std::filesystem::path root =
      build && *build ? std::filesystem::path(build) : std::filesystem::temp_directory_path();
  const std::filesystem::path folder = root / "screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return (folder / (ttx::Widen(name) + L".png")).wstring();
}

HRESULT SaveScreenshot(HBITMAP bitmap, const std::string& name) {
  return ttx::com::WritePngFile(bitmap, ScreenshotPath(name).c_str());
}

namespace {

// Copies the rectangle of `source` at (left, top) of the given size into a new bitmap.
HBITMAP CopyArea(HWND source, int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  ttx::com::CWindowDc sourceDc(source);
  if (!sourceDc) return nullptr;
  ttx::com::CBitmap bitmap(CreateCompatibleBitmap(sourceDc.Get(), width, height));
  ttx::com::CCreatedDc memoryDc(CreateCompatibleDC(sourceDc.Get()));
  if (!bitmap || !memoryDc) return nullptr;
  {
    ttx::com::CSelection selection(memoryDc.Get(), bitmap.Get());
    if (!BitBlt(memoryDc.Get(), 0, 0, width, height, sourceDc.Get(), left, top, SRCCOPY)) return nullptr;
  }
  return bitmap.Detach();
}

// Saves the rectangle of `source` at (left, top) of the given size.
HRESULT SaveArea(HWND source, int left, int top, int width, int height, const std::string& name) {
  ttx::com::CBitmap bitmap(CopyArea(source, left, top, width, height));
  return bitmap ? SaveScreenshot(bitmap.Get(), name) : E_FAIL;
}

// A window of another process repaints after RedrawWindow has returned, the
// last of its controls a moment later: the copy is taken once two copies a
// little apart agree.
HBITMAP CaptureSettledScreenArea(const RECT& area) {
  ttx::com::CBitmap last(CaptureScreenArea(area));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (last && std::chrono::steady_clock::now() < deadline) {
    Sleep(100);
    ttx::com::CBitmap next(CaptureScreenArea(area));
    if (!next) break;
    const bool settled = BitmapPixels(next.Get()).pixels == BitmapPixels(last.Get()).pixels;
    last = std::move(next);
    if (settled) break;
  }
  return last.Detach();
}

}  // namespace

HBITMAP CaptureScreenArea(const RECT& area) {
  return CopyArea(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

HRESULT SaveScreenshot(HWND window, const std::string& name) {
  RECT client{};
  if (!GetClientRect(window, &client)) return E_INVALIDARG;
  return SaveArea(window, 0, 0, client.right, client.bottom, name);
}

HRESULT SaveWindowScreenshot(HWND window, const std::string& name) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return E_INVALIDARG;
  // From the screen's DC: Wine's PrintWindow leaves out child windows and the menu bar.
  ttx::com::CBitmap bitmap(CaptureSettledScreenArea(rect));
  return bitmap ? SaveScreenshot(bitmap.Get(), name) : E_FAIL;
}

}  // namespace ttxtest
