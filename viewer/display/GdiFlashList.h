// CFlashList: the flashing cells of the page window's last render (the
// core's FlashList), and the two halves of a flash on the window: Hide
// covers every cell with its background, Show has the window paint the
// cells back from its page image.  Named apart from the core's FlashList.h.
#pragma once

#include <windows.h>

#include "FlashList.h"

namespace ttx::display {

class CFlashList final : public FlashList {
 public:
  // Fills each cell's rectangle, moved by its offset (the window's
  // margins), with the cell's background on `dc`, or on the client area of
  // `window` when `dc` is null.
  void Hide(HWND window, HDC dc) const;
  // Invalidates each cell's rectangle, moved by its offset, in `window`
  // without erasing, so that the next paint draws the cells again.
  void Show(HWND window) const;
};

}  // namespace ttx::display
