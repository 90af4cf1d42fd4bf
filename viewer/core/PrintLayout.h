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

// A print job of `total` pictures: all on one sheet in the automatic grid
// (`fitOnOneSheet`), or `grid` cells to a sheet on as many sheets as needed.
struct PrintJob {
  bool fitOnOneSheet = false;
  SheetGrid grid;
  int32_t total = 0;
};

// Where one picture of a job goes.  A job that fits on one sheet starts its
// sheet before the first picture and ends it after the last, so its
// pictures neither start nor end one.
struct PicturePlacement {
  PixelRect picture;
  bool startsSheet = false;
  bool endsSheet = false;
};

// The place of the picture printed after `printed` others (pictures that
// could not be had are not counted: they take no place).
PicturePlacement PlacePicture(const PrinterMetrics& printer, const PrintJob& job, int32_t printed);

}  // namespace ttx
