// CPageRenderer: the page renderer that draws straight onto the device
// context it is given (the page window's off-screen bitmap, a printer).
// Named apart from the core's PageRenderer.h, which it draws through.
#pragma once

#include "PageRendererBase.h"

namespace ttx::display {

class CPageRenderer final : public CPageRendererBase {
 public:
  bool Render(HDC dc, const PageRecord& page, CellRange range, int32_t width, int32_t height, FlashList* flashes,
              PageLinkSink* links) override;
};

}  // namespace ttx::display
