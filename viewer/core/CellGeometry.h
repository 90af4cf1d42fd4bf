// The pixel geometry of a render: the cell grid of a range in an output of
// a given size, the sixels of a block mosaic, and the bar that stands for
// code 0x60 on English pages.  Every rectangle given out lies inside the
// cell it was made from, so nothing is drawn outside the output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "PageCanvas.h"
#include "PageRenderer.h"

namespace ttx {

struct CellLayout {
  CellGrid grid;                                   // widths and heights as laid out
  std::array<int32_t, kPacketSize> columnLefts{};  // left edge of each byte position of the range
  CellFont baseCell;                               // base row height and base column width
};

// The grid of `range` in a width x height output: base sizes by integer
// division, the first (size mod count) columns and rows one pixel larger.
// Empty when the range is empty or inverted, rows reach past 24, columns
// lie outside 2-41, or the output has less than one pixel per cell.
std::optional<CellLayout> LayOutCells(CellRange range, int32_t width, int32_t height);

// The lit sixels of mosaic `code` in `cell` (bit 0x20 ignored), empty ones
// left out; separated sixels are shrunk by a pixel on each side.
struct SixelRects {
  std::array<PixelRect, 6> rects;
  int count = 0;
};
SixelRects MosaicSixels(const PixelRect& cell, int code, bool separated);

// The bar across `cell`: full width, two pixels high about the middle, cut
// to the cell when the cell is lower than that.
PixelRect BarRect(const PixelRect& cell);

}  // namespace ttx
