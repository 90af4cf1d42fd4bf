// Pixels of a picture as tests read them back: from a GDI bitmap or from a
// PNG file, as 0x00BBGGRR colours (the layout of a COLORREF) in rows from
// the top.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ttxtest {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // width * height, row by row from the top

  bool Empty() const { return pixels.empty(); }
  COLORREF At(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
  // True when every pixel of [left, right) x [top, bottom) is `colour`.
  bool AllOf(int left, int top, int right, int bottom, COLORREF colour) const;
  // How many pixels of [left, right) x [top, bottom) are `colour`.
  int Count(int left, int top, int right, int bottom, COLORREF colour) const;
};

// Pixels from 32-bit BGRX values (GDI's and WIC's layout), rows from the top.
PixelImage PixelsFromBgrx(int width, int height, const uint32_t* bgrx);

// The pixels of `bitmap` (not selected into a DC); empty when it cannot be read.
PixelImage BitmapPixels(HBITMAP bitmap);

// The pixels of the PNG file at `path` through WIC; empty when it cannot be
// read.  COM must be initialised on the calling thread.
PixelImage ReadPngPixels(const std::wstring& path);

}  // namespace ttxtest
