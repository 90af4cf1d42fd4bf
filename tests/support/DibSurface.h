// A drawing surface for GDI tests: a 32-bit DIB section selected into a
// memory DC, filled with a poison colour first so that "left untouched" is
// provable, and read back pixel for pixel.
#pragma once

#include <windows.h>

#include <cstdint>

#include "GdiHandles.h"
#include "PixelImage.h"

namespace ttxtest {

class CDibSurface {
 public:
  CDibSurface(int width, int height, COLORREF poison);
  CDibSurface(const CDibSurface&) = delete;
  CDibSurface& operator=(const CDibSurface&) = delete;

  bool IsValid() const { return m_bits != nullptr; }
  HDC Dc() const { return m_dc.Get(); }
  // What has been drawn so far.
  PixelImage Pixels() const;

 private:
  int m_width;
  int m_height;
  uint32_t* m_bits = nullptr;  // BGRX rows from the top, owned by the bitmap
  ttx::com::CCreatedDc m_dc;
  ttx::com::CBitmap m_bitmap;
  ttx::com::CSelection m_selection;
};

}  // namespace ttxtest
