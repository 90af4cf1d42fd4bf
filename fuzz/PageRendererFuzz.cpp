// Fuzzes the page renderer with any page record, any cell range, any output
// size and any settings, drawing onto a canvas that checks every call: each
// filled rectangle and each run lies inside the output and is not empty, a
// run holds 1-64 characters whose advances span its rectangle from its
// origin, and BeginRender comes first, once.  The flash cells lie inside the
// output, the link sink's grid adds up to the output size, and the render
// is refused exactly when the range or the size cannot be drawn.
//
// Input: FirstRow, FirstColumn, LastRow, LastColumn (one byte each); width
// and height (16 bits each, little-endian, cut to 0-4095 so a render stays
// quick); a settings byte (bit 0 Reveal, 1 Monochrome, 2 ShowUnboxed,
// 3 alternate set, 4 a flash list, 5 a link sink); then the record's bytes,
// missing ones zero.
#include <cstdint>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>

#include "PageRenderer.h"

namespace {

using namespace ttx;

constexpr int32_t kMaxSize = 4095;

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

class CheckingCanvas final : public PageCanvas {
 public:
  CheckingCanvas(int32_t width, int32_t height) : m_width(width), m_height(height) {}

  void BeginRender(const CellFont& font) override {
    Require(m_calls++ == 0, "BeginRender first, once");
    Require(font.width > 0 && font.height > 0, "font of at least a pixel");
  }
  void FillRect(const PixelRect& rect, Colour) override {
    Require(m_calls++ > 0, "FillRect after BeginRender");
    RequireInside(rect);
  }
  void DrawRun(const TextRun& run, bool, Colour, Colour) override {
    Require(m_calls++ > 0, "DrawRun after BeginRender");
    Require(run.count > 0 && run.count <= TextRun::kMaxCharacters, "run of 1-64 characters");
    RequireInside(run.rect);
    Require(run.originX == run.rect.left && run.originY == run.rect.top, "run origin at its rectangle");
    int32_t right = run.originX;
    for (int i = 0; i < run.count; ++i) {
      Require(run.advances[i] > 0, "advance of at least a pixel");
      right += run.advances[i];
    }
    Require(right == run.rect.right, "advances span the run");
  }
  int Calls() const { return m_calls; }
  void RequireInside(const PixelRect& r) const {
    Require(r.left >= 0 && r.top >= 0 && r.right <= m_width && r.bottom <= m_height, "inside the output");
    Require(r.left < r.right && r.top < r.bottom, "not empty");
  }

 private:
  int32_t m_width, m_height;
  int m_calls = 0;
};

class CheckingLinks final : public PageLinkSink {
 public:
  CheckingLinks(int32_t width, int32_t height) : m_width(width), m_height(height) {}
  void PageRendered(const PageRecord&, const PageRecord&, const EnhancementTable&, CellRange,
                    const CellGrid& grid) override {
    Require(++m_calls == 1, "link sink told once");
    Require(std::accumulate(grid.columnWidths.begin(), grid.columnWidths.end(), 0) == m_width, "columns fill the width");
    Require(std::accumulate(grid.rowHeights.begin(), grid.rowHeights.end(), 0) == m_height, "rows fill the height");
  }
  int Calls() const { return m_calls; }

 private:
  int32_t m_width, m_height;
  int m_calls = 0;
};

bool Drawable(CellRange r, int32_t width, int32_t height) {
  if (r.FirstRow > r.LastRow || r.LastRow > 24 || r.FirstColumn < 2 || r.FirstColumn > r.LastColumn ||
      r.LastColumn > 41) {
    return false;
  }
  return width >= r.LastColumn - r.FirstColumn + 1 && height >= r.LastRow - r.FirstRow + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kControls = 9;
  if (size < kControls || size > kControls + sizeof(PageRecord)) return 0;
  const CellRange range{data[0], data[1], data[2], data[3]};
  const int32_t width = (data[4] | data[5] << 8) & kMaxSize;
  const int32_t height = (data[6] | data[7] << 8) & kMaxSize;
  const uint8_t flags = data[8];
  const RenderSettings settings{.reveal = (flags & 1) != 0,
                                .monochrome = (flags & 2) != 0,
                                .showUnboxed = (flags & 4) != 0,
                                .alternateCharacterSet = (flags & 8) != 0};
  PageRecord page;
  std::memset(&page, 0, sizeof page);
  std::memcpy(&page, data + kControls, size - kControls);

  CheckingCanvas canvas(width, height);
  FlashList flashes;
  flashes.Add(1, -5, -5, 1, 1, 0);  // stale: must be cleared
  CheckingLinks links(width, height);
  const bool drawn = RenderPage(canvas, page, range, width, height, settings, (flags & 16) ? &flashes : nullptr,
                                (flags & 32) ? &links : nullptr);
  Require(drawn == Drawable(range, width, height), "refused exactly what cannot be drawn");
  Require(drawn || canvas.Calls() == 0, "a refused render draws nothing");
  Require(links.Calls() == ((drawn && (flags & 32)) ? 1 : 0), "link sink told once per drawn render");
  if (flags & 16) {
    for (const FlashCell& cell : flashes.Cells()) {
      canvas.RequireInside({cell.Left, cell.Top, cell.Left + cell.Width, cell.Top + cell.Height});
    }
  }
  return 0;
}
