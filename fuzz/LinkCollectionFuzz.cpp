// Fuzzes the link collection with any page record scanned as its own
// decoded text, every detector on, on a grid of any cell size: every link
// lies inside the page and is not inverted, FastText gives at most four
// links, and hit testing, focus, drawing and activation stay on the links.
//
// Input: the column width and the row height (one byte each, cut to 1-32
// pixels), then the record's bytes, missing ones zero.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "LinkCollection.h"

namespace {

using namespace ttx;

constexpr int kMaxCell = 32;

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

class CheckingWindow final : public LinkWindow {
 public:
  void PostGotoPage(uint32_t) override {}
  void ShellOpen(const std::string& file, const std::string&) override {
    Require(file.size() <= 7 + kPacketSize, "an address of one row");
  }
  void Dial(const std::string& number) override { Require(number.size() <= kPacketSize, "a number of one row"); }
  void Invalidate(const PixelRect&) override {}
};

class CheckingPainter final : public LinkPainter {
 public:
  CheckingPainter(int32_t width, int32_t height) : m_width(width), m_height(height) {}
  void FillRect(const PixelRect& r, Colour) override {
    Require(r.left >= 0 && r.top >= 0 && r.right <= m_width && r.bottom <= m_height, "underline on the page");
  }
  void DrawFocusRect(const PixelRect&) override {}

 private:
  int32_t m_width, m_height;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t columnWidth = 1 + data[0] % kMaxCell;
  const int32_t rowHeight = 1 + data[1] % kMaxCell;
  PageRecord page;
  std::memset(&page, 0, sizeof page);
  std::memcpy(&page, data + 2, std::min(size - 2, sizeof page));

  CellGrid grid;
  for (int p = kPageCells.FirstColumn; p <= kPageCells.LastColumn; ++p)
    grid.columnWidths[static_cast<size_t>(p)] = columnWidth;
  grid.rowHeights.fill(rowHeight);
  const int32_t width = columnWidth * (kPageCells.LastColumn - kPageCells.FirstColumn + 1);
  const int32_t height = rowHeight * static_cast<int32_t>(grid.rowHeights.size());

  CLinkCollection links(AllTextDetectors());
  links.Scan(page, page, kPageCells, grid);
  Require(links.FastTextCount() <= 4, "at most four FastText links");
  CheckingWindow window;
  CheckingPainter painter(width, height);
  for (size_t i = 0; i < links.Count(); ++i) {
    const PixelRect& r = links.At(i).Rect();
    Require(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height, "link on the page");
    Require(r.left <= r.right && r.top <= r.bottom, "link not inverted");
    if (r.left < r.right && r.top < r.bottom) Require(links.HitTest(r.left, r.top) <= static_cast<int>(i), "hit");
    links.SetHover(static_cast<int>(i), true);
    links.SetFocusIndex(window, 0, 0, static_cast<int>(i));
    links.Activate(window, static_cast<int>(i));
  }
  links.DrawAll(painter, 0, 0);
  return 0;
}
