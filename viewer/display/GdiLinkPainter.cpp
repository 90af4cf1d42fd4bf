// Link underlines and focus rectangles on GDI.
#include "GdiLinkPainter.h"

#include "GdiHandles.h"

namespace ttx::display {

namespace {
RECT ToRect(const PixelRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
}  // namespace

void CGdiLinkPainter::FillRect(const PixelRect& rect, Colour colour) {
  com::FillSolidRect(m_dc, ToRect(rect), colour);
}

void CGdiLinkPainter::DrawFocusRect(const PixelRect& rect) {
  const RECT r = ToRect(rect);
  ::DrawFocusRect(m_dc, &r);
}

}  // namespace ttx::display
