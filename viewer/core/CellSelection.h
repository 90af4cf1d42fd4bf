// Selecting cells of the page with the mouse, without a window: which cell
// a point of the page image falls on, which cell a drag has reached, and
// the pixels of a selection.  The grid is the one the page is drawn in
// (LayOutCells of rows 0-24 by byte positions 3-41).  Portable.
#pragma once

#include <cstdint>

#include "PageAddress.h"
#include "PageCanvas.h"
#include "PageRenderer.h"

namespace ttx {

struct Cell {
  uint8_t Row = 0;
  uint8_t Position = 0;  // byte position 3-41

  bool operator==(const Cell&) const = default;
};

// A rectangle of cells, corners included: rows FirstRow-LastRow, byte
// positions FirstPosition-LastPosition of each.
struct CellSelection {
  uint8_t FirstRow = 0;
  uint8_t FirstPosition = 0;
  uint8_t LastRow = 0;
  uint8_t LastPosition = 0;

  bool operator==(const CellSelection&) const = default;
};

// Every cell of the page: rows 0-24, byte positions 3-41.
CellSelection WholePage();
// The selection as the range a render or a copy of its cells takes.
CellRange SelectedCells(const CellSelection& selection);
// The run of characters a search found, on its row; byte positions before 3
// (not drawn) are left out.
CellSelection RunSelection(const PageSelection& run);
// The rectangle with corners `a` and `b`, in either order.
CellSelection SpanCells(Cell a, Cell b);

// The cell under (x, y) of a width x height page image.  A point above the
// grid falls on row 0, below it on row 24, left of it on position 3, right
// of it on 41.  An image with less than a pixel per cell has cell (0, 3).
Cell CellAt(int32_t x, int32_t y, int32_t width, int32_t height);
// The cell a drag from `anchor` has reached with the pointer at (x, y): a
// row or column beyond the anchor counts once the pointer is past half of
// it, so a cell is not taken in by touching its edge.
Cell ReachedCell(Cell anchor, int32_t x, int32_t y, int32_t width, int32_t height);

// The pixels of `selection` in a width x height page image; empty for an
// image with less than a pixel per cell.
PixelRect SelectionRect(const CellSelection& selection, int32_t width, int32_t height);
// Whether (x, y) of the image lies in the selection's pixels.
bool SelectionContains(const CellSelection& selection, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace ttx
