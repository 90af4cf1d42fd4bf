// The flashing cells of a render.
#include "FlashList.h"

#include <algorithm>

namespace ttx {

// Each cell starts with a zero offset, which stays until SetOffset runs.
void FlashList::Add(int32_t row, int32_t left, int32_t top, int32_t width, int32_t height, Colour background) {
  m_cells.push_back({row, left, top, width, height, 0, 0, background});
}

// Drops every cell of `row`; a row with no cells leaves the list as it was.
void FlashList::RemoveRow(int32_t row) {
  std::erase_if(m_cells, [row](const FlashCell& cell) { return cell.Row == row; });
}

// Sets the same margins on every cell held now; cells added afterwards keep an offset of 0, so
// this runs after the render's last Add.
void FlashList::SetOffset(int32_t horizontal, int32_t vertical) {
  for (FlashCell& cell : m_cells) {
    cell.OffsetX = horizontal;
    cell.OffsetY = vertical;
  }
}

}  // namespace ttx
