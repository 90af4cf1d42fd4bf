// Where pictures of pages go on a printed sheet: three-quarter-inch margins
// less what the printer cannot reach, a grid of cells (given, or chosen to
// fit a number of pictures), and in each cell a 4:3 picture, centred across
// and kept at the top.  All values are printer pixels.  Portable.
#pragma once

#include <cstdint>

#include "PageCanvas.h"

namespace ttx {

struct PrinterMetrics {
  int32_t pixelsPerInchX = 0;
  int32_t pixelsPerInchY = 0;
  int32_t width = 0;    // the printable area
  int32_t height = 0;
  int32_t offsetX = 0;  // where the printable area starts on the paper
  int32_t offsetY = 0;
};

struct SheetGrid {
  int32_t rows = 1;
  int32_t columns = 1;

  int32_t Cells() const { return rows * columns; }
  bool operator==(const SheetGrid&) const = default;
};

// The printable area less the margins on each side.
PixelRect UsableArea(const PrinterMetrics& printer);

// A grid that holds `total` pictures (at least 1) of 4:3 pages in the
// usable area, about as square as the pictures allow.
SheetGrid AutomaticGrid(int32_t total, const PrinterMetrics& printer);

// The picture of cell `index` (row index / columns, column index mod
// columns) of `grid` on the sheet; empty for a cell outside the grid or
// one that leaves no room.
PixelRect PictureRect(const PrinterMetrics& printer, SheetGrid grid, int32_t index);

}  // namespace ttx
