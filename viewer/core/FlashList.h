// The flashing cells of the last render, for the page window's flash timer:
// each cell's rectangle and the background to hide it with.
#pragma once

#include <cstdint>
#include <vector>

#include "PageCanvas.h"

namespace ttx {

struct FlashCell {
  int32_t Row;          // record row
  int32_t Left;         // pixels, relative to the render origin
  int32_t Top;
  int32_t Width;
  int32_t Height;
  int32_t OffsetX = 0;  // the window's margins, set after the render
  int32_t OffsetY = 0;
  Colour Background;    // the cell's background when it was drawn
};

class FlashList {
 public:
  void Clear() { m_cells.clear(); }
  void Add(int32_t row, int32_t left, int32_t top, int32_t width, int32_t height, Colour background);
  void RemoveRow(int32_t row);
  void SetOffset(int32_t horizontal, int32_t vertical);

  const std::vector<FlashCell>& Cells() const { return m_cells; }

 private:
  std::vector<FlashCell> m_cells;
};

}  // namespace ttx
