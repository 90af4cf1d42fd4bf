// The page renderer's canvas over a GDI device context: the viewer's page
// window, printing and the clipboard bitmap all draw pages through it.
//
// One canvas serves one render.  BeginRender creates the render's font from
// the face name and keeps it selected until the canvas ends, when the DC's
// previous font is put back.  A double-height run gets a font of its own,
// selected and deleted around that one run.  Text and background colours are
// set on the DC for each run and left there, as the renderer's attribute
// state lives in the DC.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "GdiHandles.h"
#include "PageCanvas.h"

namespace ttx::display {

class CGdiCanvas final : public PageCanvas {
 public:
  // `dc` MUST outlive the canvas.
  CGdiCanvas(HDC dc, std::wstring faceName);

  void BeginRender(const CellFont& font) override;
  void FillRect(const PixelRect& rect, Colour colour) override;
  void DrawRun(const TextRun& run, bool doubleHeight, Colour text, Colour background) override;

  // The font the renderer asks for: `cellHeight` x `cellWidth` pixels of
  // the face, anti-aliasing off for small Courier New (whose hinting breaks
  // up at those sizes without it) where `baseRowHeight` is under 12 pixels.
  static LOGFONTW CellLogFont(const std::wstring& faceName, int32_t cellHeight, int32_t cellWidth,
                              int32_t baseRowHeight);

 private:
  HDC m_dc;
  std::wstring m_faceName;
  CellFont m_cellFont;
  // Declared in this order so that the font is deselected before it is deleted.
  com::CFont m_font;
  std::optional<com::CSelection> m_fontSelection;
};

}  // namespace ttx::display
