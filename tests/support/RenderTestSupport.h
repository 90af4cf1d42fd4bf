// Shared by the page renderer's tests: pages made field by field, a render
// onto the recording canvas with a flash list and a capturing link sink, and
// the cells of the standard page render (39 columns of 10 pixels, 25 rows of
// 12).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "PageRenderer.h"
#include "RecordingCanvas.h"

namespace ttxtest {

inline constexpr int32_t kCellWidth = 10;
inline constexpr int32_t kCellHeight = 12;
inline constexpr int32_t kPageWidth = 39 * kCellWidth;
inline constexpr int32_t kPageHeight = 25 * kCellHeight;

// The cell of record row `row` at byte position `p` in the standard render
// of ttx::kPageCells (before any double height).
ttx::PixelRect PageCell(int row, int p);

// One control code (or any byte) as row text.
inline std::string Code(int code) { return std::string(1, static_cast<char>(code)); }

// A cleared record with the header and the display rows given (magazine 1,
// odd parity) and the packets given placed by their address.
ttx::PageRecord MakePage(const HeaderFields& header, const std::vector<std::pair<int, std::string>>& rows,
                         const std::vector<Packet>& dataPackets = {});

// A character expected for a code on a page of a national option, in the
// normal or the alternate column.
struct CharacterCase {
  const char* name;
  int nationalOption;
  bool alternate;
  int code;
  char16_t want;
};

struct LinkCall {
  ttx::PageRecord page;
  ttx::PageRecord decodedText;
  ttx::EnhancementTable enhancements;
  ttx::CellRange range;
  ttx::CellGrid grid;
  int canvasCallsBefore;  // the canvas calls made before the sink was called
};

class CapturingLinkSink final : public ttx::PageLinkSink {
 public:
  explicit CapturingLinkSink(const RecordingCanvas& canvas) : m_canvas(canvas) {}
  void PageRendered(const ttx::PageRecord& page, const ttx::PageRecord& decodedText,
                    const ttx::EnhancementTable& enhancements, ttx::CellRange range,
                    const ttx::CellGrid& grid) override {
    calls.push_back({page, decodedText, enhancements, range, grid, m_canvas.Calls()});
  }
  std::vector<LinkCall> calls;

 private:
  const RecordingCanvas& m_canvas;
};

struct Rendering {
  Rendering(int32_t width, int32_t height) : canvas(width, height), links(canvas) {}
  bool drawn = false;
  RecordingCanvas canvas;
  ttx::FlashList flashes;
  CapturingLinkSink links;

  // The characters drawn with their cell at the cell's top left corner.
  std::u16string TextAt(const ttx::PixelRect& cell) const;
  // The link sink's one call (fails the test when there is not exactly one).
  const LinkCall& Link() const;
};

std::unique_ptr<Rendering> Render(const ttx::PageRecord& page, const ttx::RenderSettings& settings = {},
                                  ttx::CellRange range = ttx::kPageCells, int32_t width = kPageWidth,
                                  int32_t height = kPageHeight);

}  // namespace ttxtest

namespace ttx {
void PrintTo(const PixelRect& rect, std::ostream* os);
}  // namespace ttx
