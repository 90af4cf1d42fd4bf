/*
 * Builds a test surface: the member initialisers create a memory DC and a top-down 32-bit DIB
 * section and select the bitmap into the DC. The constructor then paints every pixel with the
 * poison colour, and Pixels flushes GDI before it copies the bits out.
 */
#include "DibSurface.h"

namespace ttxtest {

namespace {

HBITMAP CreateTopDownDib(int width, int height, uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from the top, so m_bits[0] is the top-left pixel.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap ? static_cast<uint32_t*>(pixels) : nullptr;
  return bitmap;
}

}  // namespace

CDibSurface::CDibSurface(int width, int height, COLORREF poison)
    : m_width(width),
      m_height(height),
      m_dc(CreateCompatibleDC(nullptr)),
      m_bitmap(CreateTopDownDib(width, height, &m_bits)),
      m_selection(m_dc.Get(), m_bitmap.Get()) {
  if (!m_dc) m_bits = nullptr;
  if (!m_bits) return;
  // COLORREF keeps red in the low byte, but a DIB pixel keeps blue there, so red moves to bits
  // 16-23.
  const uint32_t bgrx = (GetRValue(poison) << 16) | (GetGValue(poison) << 8) | GetBValue(poison);
  for (int i = 0; i < width * height; ++i) m_bits[i] = bgrx;
}

PixelImage CDibSurface::Pixels() const {
  if (!m_bits) return {};
  GdiFlush();
  return PixelsFromBgrx(m_width, m_height, m_bits);
}

}  // namespace ttxtest
