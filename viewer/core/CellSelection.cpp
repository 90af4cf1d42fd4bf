// Cell hit testing and selection rectangles of the page grid.
#include "CellSelection.h"

#include <algorithm>

namespace ttx {

namespace {

constexpr int32_t kRows = 25;
constexpr int32_t kColumns = 39;
constexpr uint8_t kFirstPosition = 3;
constexpr uint8_t kLastPosition = 41;
constexpr uint8_t kLastRow = 24;

// One axis of the grid: `count` cells over `size` pixels, the first
// (size mod count) of them a pixel larger than the base.
struct Axis {
  int32_t size;
  int32_t count;

  int32_t Base() const { return size / count; }
  int32_t Extra() const { return size % count; }
  // The pixel where cell `index` starts (index == count: the end).
  int32_t Edge(int32_t index) const { return std::min(Extra(), index) + index * Base(); }

  int32_t IndexAt(int32_t v) const {
    if (v < 0) return 0;
    if (v >= size) return count - 1;
    const int32_t largePixels = Extra() * (Base() + 1);
    if (v < largePixels) return v / (Base() + 1);
    return Extra() + (v - largePixels) / Base();
  }

  // The cell reached from `anchor` by a pointer at `v`: a cell beyond the
  // anchor is reached at its middle.
  int32_t ReachedFrom(int32_t anchor, int32_t v) const {
    if (v < 0 || v >= size) return IndexAt(v);
    const int32_t index = IndexAt(v);
    const int32_t cellSize = Edge(index + 1) - Edge(index);
    if (index > anchor && 2 * (v - Edge(index)) < cellSize) return index - 1;
    if (index < anchor && 2 * (Edge(index + 1) - 1 - v) < cellSize) return index + 1;
    return index;
  }
};

bool Drawable(int32_t width, int32_t height) { return width >= kColumns && height >= kRows; }

Axis Rows(int32_t height) { return {height, kRows}; }
Axis Columns(int32_t width) { return {width, kColumns}; }

Cell MakeCell(int32_t row, int32_t column) {
  return {static_cast<uint8_t>(row), static_cast<uint8_t>(column + kFirstPosition)};
}

}  // namespace

CellSelection WholePage() { return {0, kFirstPosition, kLastRow, kLastPosition}; }

CellSelection RunSelection(const PageSelection& run) {
  const uint8_t first = std::max(run.First, kFirstPosition);
  const uint8_t last = std::clamp(run.Last, first, kLastPosition);
  const uint8_t row = std::min(run.Row, kLastRow);
  return {row, first, row, last};
}

CellSelection SpanCells(Cell a, Cell b) {
  return {std::min(a.Row, b.Row), std::min(a.Position, b.Position), std::max(a.Row, b.Row),
          std::max(a.Position, b.Position)};
}

Cell CellAt(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!Drawable(width, height)) return MakeCell(0, 0);
  return MakeCell(Rows(height).IndexAt(y), Columns(width).IndexAt(x));
}

Cell ReachedCell(Cell anchor, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!Drawable(width, height)) return anchor;
  const int32_t anchorRow = std::min(anchor.Row, kLastRow);
  const int32_t anchorColumn = std::clamp(anchor.Position, kFirstPosition, kLastPosition) - kFirstPosition;
  return MakeCell(Rows(height).ReachedFrom(anchorRow, y), Columns(width).ReachedFrom(anchorColumn, x));
}

PixelRect SelectionRect(const CellSelection& selection, int32_t width, int32_t height) {
  if (!Drawable(width, height)) return {};
  const Axis rows = Rows(height);
  const Axis columns = Columns(width);
  const auto column = [](uint8_t position) {
    return std::clamp<int32_t>(position, kFirstPosition, kLastPosition) - kFirstPosition;
  };
  const auto row = [](uint8_t value) { return std::min<int32_t>(value, kLastRow); };
  return {columns.Edge(column(selection.FirstPosition)), rows.Edge(row(selection.FirstRow)),
          columns.Edge(column(selection.LastPosition) + 1), rows.Edge(row(selection.LastRow) + 1)};
}

bool SelectionContains(const CellSelection& selection, int32_t x, int32_t y, int32_t width, int32_t height) {
  const PixelRect rect = SelectionRect(selection, width, height);
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace ttx
