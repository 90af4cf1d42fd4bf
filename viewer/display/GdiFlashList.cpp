/*
 * Blinks the page window's flashing cells with GDI. Hide paints each cell's rectangle, shifted by
 * the window offset, in its background colour. Show invalidates the same rectangles so the next
 * paint restores them from the page image.
 */
#include "GdiFlashList.h"

#include "GdiHandles.h"

namespace ttx::display {

namespace {

RECT WindowRect(const FlashCell& cell) {
  const LONG left = cell.Left + cell.OffsetX;
  const LONG top = cell.Top + cell.OffsetY;
  return RECT{left, top, left + cell.Width, top + cell.Height};
}

void FillCells(const FlashList& list, HDC dc) {
  for (const FlashCell& cell : list.Cells()) com::FillSolidRect(dc, WindowRect(cell), cell.Background);
}

}  // namespace

void CFlashList::Hide(HWND window, HDC dc) const {
  if (dc) {
    FillCells(*this, dc);
    return;
  }
  com::CWindowDc windowDc(window);
  if (windowDc) FillCells(*this, windowDc.Get());
}

void CFlashList::Show(HWND window) const {
  for (const FlashCell& cell : Cells()) {
    const RECT rect = WindowRect(cell);
    InvalidateRect(window, &rect, FALSE);
  }
}

}  // namespace ttx::display
