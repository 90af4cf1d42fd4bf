// CPageBitmapRenderer: a page drawn into a bitmap of its own, for the page
// window's off-screen image, the rolling header and clock, the clipboard and
// the export tool.  It draws through a temporary CPageRenderer that takes
// its FontName, Reveal and ShowUnboxed; the colours and Monochrome of that
// renderer keep their defaults.
#pragma once

#include <objidl.h>

#include "PageRendererBase.h"

namespace ttx::display {

class CPageBitmapRenderer final : public CPageRendererBase {
 public:
  // Renders into a new width x height bitmap compatible with the display
  // and hands it over in `medium` (tymed TYMED_GDI, no release object): the
  // caller owns the bitmap and MUST delete it (ReleaseStgMedium does).  On
  // failure `medium` is left empty (TYMED_NULL): E_POINTER without a
  // medium, E_INVALIDARG when the range or the size cannot be drawn, the
  // GDI failure otherwise.
  HRESULT RenderToBitmap(const PageRecord& page, CellRange range, int32_t width, int32_t height,
                         FlashList* flashes, PageLinkSink* links, STGMEDIUM* medium) const;
  // The same without flash list and link sink, as the header and the clock
  // are rendered.
  HRESULT RenderToBitmap(const PageRecord& page, CellRange range, int32_t width, int32_t height,
                         STGMEDIUM* medium) const;

  // Renders into a bitmap as above and copies it to the origin of `dc`, so
  // that `dc` only ever receives the finished picture.
  bool Render(HDC dc, const PageRecord& page, CellRange range, int32_t width, int32_t height, FlashList* flashes,
              PageLinkSink* links) override;
};

}  // namespace ttx::display
