// Cell hit testing and selection rectangles of the page grid.
#include "CellSelection.h"

#include <algorithm>
#include <array>
#include <optional>

#include "CellGeometry.h"

namespace ttx {

namespace {

// Selections use byte positions 3 to 41 and rows 0 to 24; a column index 0 on the grid is position
// 3.
constexpr uint8_t kFirstPosition = 3;
constexpr uint8_t kLastPosition = 41;
constexpr uint8_t kLastRow = 24;

// One axis of the grid the page is drawn in, as the renderer lays it out:
// where each of its `count` cells starts.
struct Axis {
  // The edges are prefix sums of the cell sizes: edges[0] is 0, and edges[i] is where cell i
  // starts.
  std::array<int32_t, kPacketSize + 1> edges{};  // edges[count] is the end
  int32_t count = 0;

  int32_t Size() const { return edges[static_cast<size_t>(count)]; }
  int32_t Edge(int32_t index) const { return edges[static_cast<size_t>(index)]; }

  // Coordinates outside the axis are clamped to the first or last cell. Inside, upper_bound finds
  // the first edge beyond `v`. With edges 0, 10, 20 and 30, v = 10 hits edge 20 at index 2, giving
  // cell 1.
  int32_t IndexAt(int32_t v) const {
    if (v < 0) return 0;
    if (v >= Size()) return count - 1;
    const auto after = std::upper_bound(edges.begin(), edges.begin() + count + 1, v);
    return static_cast<int32_t>(after - edges.begin()) - 1;
  }

  // The cell reached from `anchor` by a pointer at `v`: a cell beyond the
  // anchor is reached at its middle.
  int32_t ReachedFrom(int32_t anchor, int32_t v) const {
    if (v < 0 || v >= Size()) return IndexAt(v);
    const int32_t index = IndexAt(v);
    const int32_t cellSize = Edge(index + 1) - Edge(index);
    // A cell past the anchor counts only once the pointer reaches its middle. With the anchor at 2
    // and cell 5 spanning 50 to 60, v = 53 gives 2 * 3 = 6 < 10, so cell 4 is returned.
    if (index > anchor && 2 * (v - Edge(index)) < cellSize) return index - 1;
    // This is the mirror case before the anchor, measured from the cell's last pixel.
    if (index < anchor && 2 * (Edge(index + 1) - 1 - v) < cellSize) return index + 1;
    return index;
  }
};

template <size_t N>
Axis AxisOf(const std::array<int32_t, N>& sizes, int first, int last) {
  Axis axis;
  axis.count = last - first + 1;
  // The sizes array is indexed by absolute row or position, so `first` shifts it to the axis's own
  // indices.
  for (int i = 0; i < axis.count; ++i)
    axis.edges[static_cast<size_t>(i + 1)] = axis.edges[static_cast<size_t>(i)] + sizes[static_cast<size_t>(first + i)];
  return axis;
}

struct Grid {
  Axis rows;
  Axis columns;
};

// None for an image with less than a pixel per cell.
std::optional<Grid> PageGrid(int32_t width, int32_t height) {
  // The same LayOutCells call that places the drawn cells is used here, so hit tests and selection
  // rectangles match the picture pixel for pixel.
  const std::optional<CellLayout> layout = LayOutCells(kPageCells, width, height);
  if (!layout) return std::nullopt;
  return Grid{AxisOf(layout->grid.rowHeights, kPageCells.FirstRow, kPageCells.LastRow),
              AxisOf(layout->grid.columnWidths, kPageCells.FirstColumn, kPageCells.LastColumn)};
}

Cell MakeCell(int32_t row, int32_t column) {
  return {static_cast<uint8_t>(row), static_cast<uint8_t>(column + kFirstPosition)};
}

}  // namespace

CellSelection WholePage() { return {0, kFirstPosition, kLastRow, kLastPosition}; }

CellRange SelectedCells(const CellSelection& selection) {
  return {selection.FirstRow, selection.FirstPosition, selection.LastRow, selection.LastPosition};
}

CellSelection RunSelection(const PageSelection& run) {
  // The run is clamped to positions 3 to 41 and row 24, and `last` is never before `first`.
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
  const std::optional<Grid> grid = PageGrid(width, height);
  // Without a grid, the top-left cell is returned: row 0, position 3.
  if (!grid) return MakeCell(0, 0);
  return MakeCell(grid->rows.IndexAt(y), grid->columns.IndexAt(x));
}

Cell ReachedCell(Cell anchor, int32_t x, int32_t y, int32_t width, int32_t height) {
  const std::optional<Grid> grid = PageGrid(width, height);
  // Without a grid, the selection end stays on the anchor.
  if (!grid) return anchor;
  const int32_t anchorRow = std::min(anchor.Row, kLastRow);
  // Clamping the anchor keeps an anchor outside the grid usable as an axis index.
  const int32_t anchorColumn = std::clamp(anchor.Position, kFirstPosition, kLastPosition) - kFirstPosition;
  return MakeCell(grid->rows.ReachedFrom(anchorRow, y), grid->columns.ReachedFrom(anchorColumn, x));
}

PixelRect SelectionRect(const CellSelection& selection, int32_t width, int32_t height) {
  const std::optional<Grid> grid = PageGrid(width, height);
  // Without a grid the rectangle is empty, so SelectionContains is false everywhere.
  if (!grid) return {};
  const Axis& rows = grid->rows;
  const Axis& columns = grid->columns;
  const auto column = [](uint8_t position) {
    return std::clamp<int32_t>(position, kFirstPosition, kLastPosition) - kFirstPosition;
  };
  const auto row = [](uint8_t value) { return std::min<int32_t>(value, kLastRow); };
  // The right and bottom come from the edge after the last cell, so the rectangle covers the last
  // row and column entirely.
  return {columns.Edge(column(selection.FirstPosition)), rows.Edge(row(selection.FirstRow)),
          columns.Edge(column(selection.LastPosition) + 1), rows.Edge(row(selection.LastRow) + 1)};
}

bool SelectionContains(const CellSelection& selection, int32_t x, int32_t y, int32_t width, int32_t height) {
  const PixelRect rect = SelectionRect(selection, width, height);
  // The rectangle is half-open: a point on the right or bottom edge lies outside it.
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace ttx
