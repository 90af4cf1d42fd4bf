// Shared by the page renderer's tests.
#include "RenderTestSupport.h"

#include <ostream>

namespace ttxtest {

using namespace ttx;

PixelRect PageCell(int row, int p) {
  // Columns count from kPageCells.FirstColumn: row 2 at byte FirstColumn + 3 gives left 30, top
  // 24, right 40, bottom 36.
  const int32_t left = (p - kPageCells.FirstColumn) * kCellWidth, top = row * kCellHeight;
  return {left, top, left + kCellWidth, top + kCellHeight};
}

PageRecord MakePage(const HeaderFields& header, const std::vector<std::pair<int, std::string>>& rows,
                    const std::vector<Packet>& dataPackets) {
  PageRecord page = ClearedRecord();
  // The header is placed first, then the display rows, then the data packets in the order given.
  PlaceRow(page, Header(header));
  for (const auto& [row, text] : rows) PlaceRow(page, DisplayRow(header.magazine, row, text));
  for (const Packet& packet : dataPackets) PlaceRow(page, packet);
  return page;
}

std::u16string Rendering::TextAt(const PixelRect& cell) const {
  std::u16string text;
  // Characters come in drawing order, so a cell drawn twice gives two characters.
  for (const DrawnCharacter& c : canvas.CharactersAt(cell.left, cell.top)) text += c.character;
  return text;
}

const LinkCall& Rendering::Link() const {
  static const LinkCall kNone{};
  EXPECT_EQ(links.calls.size(), 1u) << "link sink calls";
  // A wrong count fails the test without stopping it: with no call an empty static LinkCall is
  // returned, with several the first one.
  return links.calls.empty() ? kNone : links.calls.front();
}

std::unique_ptr<Rendering> Render(const PageRecord& page, const RenderSettings& settings, CellRange range,
                                  int32_t width, int32_t height) {
  // On the heap so the canvas keeps its address: the link sink holds a reference to it to count
  // the canvas calls made before the sink is called.
  auto rendering = std::make_unique<Rendering>(width, height);
  rendering->drawn = RenderPage(rendering->canvas, page, range, width, height, settings, &rendering->flashes,
                                &rendering->links);
  EXPECT_EQ(rendering->canvas.Violations(), std::vector<std::string>{}) << "canvas contract";
  return rendering;
}

}  // namespace ttxtest

namespace ttx {
// gtest finds this through argument lookup and uses it to print rectangles in failure messages.
void PrintTo(const PixelRect& rect, std::ostream* os) {
  *os << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
}
}  // namespace ttx
