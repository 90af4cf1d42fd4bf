// CGdiLinkPainter: draws the links' underlines and focus rectangles on a
// device context.
#pragma once

#include <windows.h>

#include "LinkItem.h"

namespace ttx::display {

class CGdiLinkPainter final : public LinkPainter {
 public:
  // `dc` MUST outlive the painter.
  explicit CGdiLinkPainter(HDC dc) : m_dc(dc) {}

  void FillRect(const PixelRect& rect, Colour colour) override;
  void DrawFocusRect(const PixelRect& rect) override;

 private:
  HDC m_dc;
};

}  // namespace ttx::display
