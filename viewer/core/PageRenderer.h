// The page renderer core: one page record drawn onto a PageCanvas with the
// Level 1 rules (header control bits, national option sets, spacing
// attributes, block mosaics, double height, conceal, boxing, X/26
// replacement characters, flashing cells).  Portable: it never sees a
// window; the viewer's GDI renderers, printing, the clipboard bitmap, the
// HTML export and the tests all draw through this one function.
#pragma once

#include <array>
#include <cstdint>

#include "FlashList.h"
#include "PageCanvas.h"
#include "PageRecord.h"

namespace ttx {

// The rectangle of cells to draw: rows 0-24 as stored in the record (0 is
// the header), columns as byte positions 2-41 of a row.
struct CellRange {
  uint8_t FirstRow;
  uint8_t FirstColumn;
  uint8_t LastRow;
  uint8_t LastColumn;

  bool operator==(const CellRange&) const = default;
};

// The page window and printing: display column 0 (byte 2) is never drawn.
inline constexpr CellRange kPageCells{0, 3, 24, 41};
// The rolling header and the live clock.
inline constexpr CellRange kHeaderCells{0, 3, 0, 41};
inline constexpr CellRange kClockCells{0, 35, 0, 41};

inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kBlack = 0x000000;

struct RenderSettings {
  bool reveal = false;        // concealed characters drawn as ordinary ones
  Colour foreground = kWhite; // text colour at the start of every row
  Colour background = kBlack; // background colour at the start of every row
  bool monochrome = false;    // colour codes change nothing; output starts white
  bool showUnboxed = false;   // cells outside boxes drawn on boxed pages too
  bool alternateCharacterSet = false;  // the second column of the option table
};

// 25 rows of 40 display columns, index row * 40 + display column; 0 means
// no replacement.
using EnhancementTable = std::array<char16_t, 25 * 40>;

// The UTF-16 character of a 7-bit code in alphanumeric mode.
char16_t MapCharacter(int nationalOption, int code, bool alternateCharacterSet);

// The X/26 replacement characters of `page`.
EnhancementTable BuildEnhancementTable(const PageRecord& page, bool alternateCharacterSet);

// Row rules every reader of a page's cells keeps, drawn or copied as text.
// Header bytes 2-9 are the Hamming-coded page address and control bits:
// never characters, never attributes.
inline constexpr int kFirstHeaderTextByte = 10;
// Row 0-24 as stored: the header, or display packet `row`.
const uint8_t* RecordRow(const PageRecord& page, int row);
// The header's suppress-header bit (C7) hides row 0, its inhibit-display
// bit (C10) rows 1-24.
bool IsRowSuppressed(const PageRecord& page, int row);
// The row holds the double-height code 0x0D, so the row below it is
// covered; on the header row only the text bytes 10-41 count (a corrected
// control byte can read 0x0D: 0x8D is a one-bit error of 0x8C).
bool HasDoubleHeightCode(const PageRecord& page, int row);

// The cell grid of a render, as handed to the link sink: the pixel width of
// each byte position (0 outside the range) and the height of each row after
// double height (0 for a row under a double-height row and outside the
// range).  Every row keeps its grid position: a row that the header's
// suppress-header or inhibit-display bit skips is left blank but keeps its
// height, so the top of a row is the sum of the heights above it.
struct CellGrid {
  std::array<int32_t, kPacketSize> columnWidths{};
  std::array<int32_t, kDisplayRows + 1> rowHeights{};
};

// Told once per render, after the last row, what was drawn: the link layer
// scans it for page numbers and the like.
class PageLinkSink {
 public:
  virtual ~PageLinkSink() = default;
  virtual void PageRendered(const PageRecord& page, const PageRecord& decodedText,
                            const EnhancementTable& enhancements, CellRange range,
                            const CellGrid& grid) = 0;
};

// Draws `range` of `page` into a width x height output on `canvas`.
// `flashes`, when given, is cleared first (also when the render fails, so no
// stale cell outlives its page) and receives every flashing cell; `links`,
// when given, is called once after the last row.  Returns false, drawing
// nothing and calling no sink, when the range or the size cannot be drawn
// (an empty or inverted range, rows outside 0-24, columns outside 2-41, a
// size smaller than one pixel per cell).
bool RenderPage(PageCanvas& canvas, const PageRecord& page, CellRange range, int32_t width,
                int32_t height, const RenderSettings& settings, FlashList* flashes,
                PageLinkSink* links);

}  // namespace ttx
