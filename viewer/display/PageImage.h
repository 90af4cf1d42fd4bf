// CPageImage: the page window's pictures.  It owns the off-screen page
// bitmap (the last render of the shown page) and draws the pieces the
// window lays over it: the page-number field, the rolling header while a
// page is missing and the live clock.  Every Draw* call draws on a device
// context the caller paints through (the window's back buffer).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "GdiFlashList.h"
#include "GdiHandles.h"
#include "PageRecord.h"
#include "PageRenderer.h"
#include "PageWindowRules.h"

namespace ttx::display {

class CPageImage {
 public:
  // Renders rows 0-24, byte positions 3-41 of `page` into a new width x
  // height bitmap, replacing the old one; `flashes` receives the flashing
  // cells and `links`, when given, what was drawn.  On failure the image is
  // empty, the flash list cleared and `links` not called.
  bool Render(const PageRecord& page, int32_t width, int32_t height, const std::wstring& fontName, bool reveal,
              CFlashList& flashes, PageLinkSink* links);
  void Drop() { m_bitmap = com::CBitmap(); }

  bool Empty() const { return !m_bitmap; }
  SIZE Size() const { return m_size; }

  // The page bitmap at (x, y) of `dc`.
  void DrawPage(HDC dc, int x, int y) const;
  // The field's text in a font of one base cell, at (x, y) of `dc` for an
  // image of width x height: green when highlighted, else white, on black.
  static void DrawPageNumberField(HDC dc, int x, int y, int32_t width, int32_t height, const PageNumberField& field,
                                  const std::wstring& fontName);
  // The whole header row `header` (42 bytes) as the top row of an image of
  // width x height at (x, y): shown while the page is missing.
  static void DrawRollingHeader(HDC dc, int x, int y, int32_t width, int32_t height, const uint8_t* header,
                                const std::wstring& fontName);
  // Its last seven columns, the clock, in their place on such an image.
  static void DrawLiveClock(HDC dc, int x, int y, int32_t width, int32_t height, const uint8_t* header,
                            const std::wstring& fontName);

 private:
  static void DrawHeaderCells(HDC dc, int x, int y, const PixelRect& box, const uint8_t* header, CellRange range,
                              const std::wstring& fontName);

  com::CBitmap m_bitmap;
  SIZE m_size{};
};

}  // namespace ttx::display
