// The settings and the one operation shared by the viewer's two page
// renderers: CPageRenderer draws on a device context it is given,
// CPageBitmapRenderer into a bitmap of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "FlashList.h"
#include "PageRenderer.h"

namespace ttx::display {

// The character set column of the whole viewer process (the options
// dialog's choice): false the normal sets, true the alternate ones.  Read
// by every render; set and read on the user-interface thread only.
extern bool fAlternateCharacterSet;

class CPageRendererBase {
 public:
  virtual ~CPageRendererBase() = default;

  std::wstring FontName = L"Lucida Console";  // face of every character
  bool Reveal = false;                        // concealed characters drawn as ordinary ones
  COLORREF ForegroundColour = 0xFFFFFF;       // text colour at the start of every row
  COLORREF BackgroundColour = 0x000000;       // background colour at the start of every row
  bool Monochrome = false;                    // colour codes change nothing; output starts white
  bool ShowUnboxed = false;                   // cells outside boxes drawn on boxed pages too

  // Draws `range` of `page` as a width x height picture at the origin of
  // `dc`.  `flashes` (cleared first) receives the flashing cells, `links` is
  // told what was drawn; either MAY be null.  False, with nothing drawn,
  // when the range or the size cannot be drawn or drawing failed.
  virtual bool Render(HDC dc, const PageRecord& page, CellRange range, int32_t width, int32_t height,
                      FlashList* flashes, PageLinkSink* links) = 0;

 protected:
  // These settings, with the process's character set, as the core takes them.
  RenderSettings Settings() const;
};

}  // namespace ttx::display
