// Cell grid, mosaic sixels and the 0x60 bar.
#include "CellGeometry.h"

#include <algorithm>

namespace ttx {
namespace {

// Drawable rows run from 0 to 24 and byte positions from 2 to kPacketSize - 1.
constexpr int kLastRow = 24;
constexpr int kFirstColumn = 2;
constexpr int kLastColumn = kPacketSize - 1;

// This also rejects inverted ranges, which guarantees that Split gets a count of at least 1.
bool IsDrawable(CellRange range) {
  return range.FirstRow <= range.LastRow && range.LastRow <= kLastRow && range.FirstColumn >= kFirstColumn &&
         range.FirstColumn <= range.LastColumn && range.LastColumn <= kLastColumn;
}

// Splits `total` pixels over `count` cells from `first` on: the first
// (total mod count) cells get one pixel more than the base.
template <size_t N>
void Split(int32_t total, int first, int count, std::array<int32_t, N>& sizes) {
  // For example, 100 pixels over 3 cells gives a base of 33 with 1 pixel left over, so the sizes
  // are 34, 33 and 33, which add back up to 100.
  const int32_t base = total / count, wider = total % count;
  for (int i = 0; i < count; ++i) sizes[static_cast<size_t>(first + i)] = base + (i < wider ? 1 : 0);
}

PixelRect Shrunk(const PixelRect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

}  // namespace

std::optional<CellLayout> LayOutCells(CellRange range, int32_t width, int32_t height) {
  if (!IsDrawable(range)) return std::nullopt;
  const int columns = range.LastColumn - range.FirstColumn + 1;
  const int rows = range.LastRow - range.FirstRow + 1;
  // This guarantees a base of at least 1, so no cell is laid out zero pixels wide or high.
  if (width < columns || height < rows) return std::nullopt;
  CellLayout layout;
  Split(width, range.FirstColumn, columns, layout.grid.columnWidths);
  Split(height, range.FirstRow, rows, layout.grid.rowHeights);
  int32_t left = 0;
  for (int p = range.FirstColumn; p <= range.LastColumn; ++p) {
    // Each left edge is the running sum of the widths before it, starting at 0 for the range's
    // first column.
    layout.columnLefts[static_cast<size_t>(p)] = left;
    left += layout.grid.columnWidths[static_cast<size_t>(p)];
  }
  // The order is the base row height first, then the base column width.
  layout.baseCell = {height / rows, width / columns};
  return layout;
}

SixelRects MosaicSixels(const PixelRect& cell, int code, bool separated) {
  const int32_t middleX = cell.left + cell.Width() / 2;
  // The first two sixel rows get a third of the height each and the bottom row takes the
  // remainder. A height of 10 gives rows of 3, 3 and 4.
  const int32_t third = cell.Height() / 3;
  const int32_t y1 = cell.top + third, y2 = cell.top + 2 * third;
  // Bits 0x01 to 0x10 and 0x40 are mapped; bit 0x20 has no entry, so it is ignored.
  const struct {
    int bit;
    PixelRect rect;
  } kSixels[6] = {
      {0x01, {cell.left, cell.top, middleX, y1}}, {0x02, {middleX, cell.top, cell.right, y1}},
      {0x04, {cell.left, y1, middleX, y2}},       {0x08, {middleX, y1, cell.right, y2}},
      {0x10, {cell.left, y2, middleX, cell.bottom}}, {0x40, {middleX, y2, cell.right, cell.bottom}},
  };
  SixelRects lit;
  for (const auto& sixel : kSixels) {
    if (!(code & sixel.bit)) continue;
    const PixelRect rect = separated ? Shrunk(sixel.rect) : sixel.rect;
    // In a small cell a shrunk sixel can end up empty, so it is left out rather than drawn with no
    // size.
    if (rect.Width() > 0 && rect.Height() > 0) lit.rects[static_cast<size_t>(lit.count++)] = rect;
  }
  return lit;
}

PixelRect BarRect(const PixelRect& cell) {
  const int32_t middle = cell.top + cell.Height() / 2;
  // Clamping keeps the bar inside the cell. A cell from top 0 to bottom 1 has middle 0 and gives
  // rows 0 to 1.
  return {cell.left, std::max(cell.top, middle - 1), cell.right, std::min(cell.bottom, middle + 1)};
}

}  // namespace ttx
