/*
 * Renders a page straight onto the caller's DC through a GDI canvas using FontName and Settings();
 * a null DC fails at once.
 */
#include "GdiPageRenderer.h"

#include "GdiCanvas.h"

namespace ttx::display {

bool CPageRenderer::Render(HDC dc, const PageRecord& page, CellRange range, int32_t width, int32_t height,
                           FlashList* flashes, PageLinkSink* links) {
  if (!dc) return false;
  CGdiCanvas canvas(dc, FontName);
  return RenderPage(canvas, page, range, width, height, Settings(), flashes, links);
}

}  // namespace ttx::display
