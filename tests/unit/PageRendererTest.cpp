// The page renderer through its interface: pages made field by field are
// rendered onto the recording canvas, and what was painted, which
// characters went where, the flash list and what the link sink received are
// checked against the rules of each attribute.  Row text starts at byte 2
// (display column 0, never drawn in the page range); PageCell(row, p) is the
// cell of byte position p.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "CellGeometry.h"
#include "RenderTestSupport.h"
#include "SpacingAttributes.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Index n of kTeletextColours matches colour code n: in the tests below Code(0x01) gives kRed,
// 0x02 kGreen and 0x03 kYellow.
constexpr Colour kRed = kTeletextColours[1];
constexpr Colour kGreen = kTeletextColours[2];
constexpr Colour kYellow = kTeletextColours[3];
constexpr Colour kBlue = kTeletextColours[4];

// Returns a one-pixel rectangle at the cell's centre, using integer halves. A 10 x 12 cell at the
// origin gives the pixel (5, 6).
PixelRect Middle(const PixelRect& cell) {
  const int32_t x = cell.left + cell.Width() / 2, y = cell.top + cell.Height() / 2;
  return {x, y, x + 1, y + 1};
}
// Samples one pixel, which is enough where a test only asks which colour a cell was painted with.
Colour CentreColour(const Rendering& r, const PixelRect& cell) {
  return r.canvas.Pixel(Middle(cell).left, Middle(cell).top);
}
// Every pixel of `rect` painted `colour`.
bool PaintedAll(const Rendering& r, const PixelRect& rect, Colour colour) {
  // Stops at the first mismatching pixel. An empty rectangle passes without reading a pixel.
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      if (r.canvas.Pixel(x, y) != colour) return false;
    }
  }
  return true;
}
// Only exact top coordinates match. A character on the row is found only if its recorded top
// equals the row's top.
bool NoCharactersOnRowTop(const Rendering& r, int32_t top) {
  for (const DrawnCharacter& c : r.canvas.Characters()) {
    if (c.top == top) return false;
  }
  return true;
}

// ---- Cell grid ------------------------------------------------------------------------

struct GridCase {
  const char* name;
  CellRange range;
  int32_t width, height;
  int32_t baseWidth, widerColumns, baseHeight, tallerRows;
};

// Each case is cut into a base size plus remainder. 397 = 39 × 10 + 7 gives 10-pixel columns with
// the first 7 one pixel wider, and 324 = 25 × 12 + 24 gives 24 taller rows. The clock's seven
// columns in 69 pixels give 9 + 6 wider. Forty columns in 359 give 8 + 39 wider, and 25 rows in 25
// pixels are 1 high.
const GridCase kGridCases[] = {
    {"Exact", kPageCells, 390, 300, 10, 0, 12, 0},
    {"Remainder39x10plus7", kPageCells, 39 * 10 + 7, 300, 10, 7, 12, 0},
    {"RowRemainder", kPageCells, 390, 25 * 12 + 24, 10, 0, 12, 24},
    {"ClockColumns", kClockCells, 7 * 9 + 6, 13, 9, 6, 13, 0},
    {"AllFortyColumns", {0, 2, 24, 41}, 40 * 8 + 39, 25, 8, 39, 1, 0},
    {"OnePixelPerCell", {3, 10, 6, 12}, 3, 4, 1, 0, 1, 0},
};

class CellGridTest : public testing::TestWithParam<GridCase> {};

// Columns and rows outside the range must get size 0. Inside it, the first widerColumns columns
// (and the first tallerRows rows) get one pixel more than the base. The canvas font is set to the
// base cell size.
TEST_P(CellGridTest, FirstColumnsAndRowsTakeTheRemainder) {
  const GridCase& c = GetParam();
  const auto r = Render(MakePage({}, {{1, "ROW ONE TEXT"}}), {}, c.range, c.width, c.height);
  ASSERT_TRUE(r->drawn);
  EXPECT_EQ(r->canvas.Font(), (CellFont{c.baseHeight, c.baseWidth})) << "the render's font";
  const CellGrid& grid = r->Link().grid;
  for (int p = 0; p < kPacketSize; ++p) {
    const bool inside = p >= c.range.FirstColumn && p <= c.range.LastColumn;
    const int32_t want = !inside ? 0 : c.baseWidth + (p - c.range.FirstColumn < c.widerColumns ? 1 : 0);
    EXPECT_EQ(grid.columnWidths[static_cast<size_t>(p)], want) << "byte position " << p;
  }
  for (int row = 0; row <= kDisplayRows; ++row) {
    const bool inside = row >= c.range.FirstRow && row <= c.range.LastRow;
    const int32_t want = !inside ? 0 : c.baseHeight + (row - c.range.FirstRow < c.tallerRows ? 1 : 0);
    EXPECT_EQ(grid.rowHeights[static_cast<size_t>(row)], want) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CellGridTest, testing::ValuesIn(kGridCases), CaseName());

// At 397 pixels wide, bytes 3 to 9 are 11 pixels wide and later bytes 10 wide. Each letter starts
// at the sum of the widths before it: byte 9 at 6 × 11 = 66, byte 10 at 77 and byte 11 at 87. Each
// character's recorded width is its own column's width.
TEST(PageRendererTest, RunAdvancesAreTheColumnWidths) {
  const auto r = Render(MakePage({}, {{1, "ABCDEFGHIJKL"}}), {}, kPageCells, 39 * 10 + 7, kPageHeight);
  const std::vector<std::pair<int32_t, int32_t>> want = {{0, 11}, {11, 11}, {66, 11}, {77, 10}, {87, 10}};
  const std::u16string letters = u"BCHIJ";  // bytes 3, 4, 9, 10, 11
  for (size_t i = 0; i < want.size(); ++i) {
    const auto at = r->canvas.CharactersAt(want[i].first, kCellHeight);
    ASSERT_EQ(at.size(), 1u) << "x " << want[i].first;
    EXPECT_EQ(at[0].character, letters[i]);
    EXPECT_EQ(at[0].width, want[i].second);
  }
}

// ---- Header and hidden columns -------------------------------------------------------------

TEST(PageRendererTest, HeaderBytes2To9AreSpacesAndNeverAttributes) {
  // Page 0x00 puts 0x15 (a mosaic colour code, read as a code) in bytes 2
  // and 3; a corrected 0x8D in byte 5 reads as the double-height code.
  PageRecord page = MakePage({.page = 0x00, .text = "HEADER"}, {{1, "NEXT ROW"}});
  page.Header[5] = 0x8D;
  int uncorrectable = 1;
  // The counter starts non-zero, so the premise holds only if the decode sets it to zero for byte
  // 5.
  Hamming84Decode(page.Header, 5, &uncorrectable);
  ASSERT_EQ(uncorrectable, 0) << "premise: 0x8D is a corrected code byte";
  // Rows 0 and 1, bytes 2 to 41, drawn at 400 x 24: forty 10-pixel columns and two 12-pixel rows.
  // Byte p therefore starts at x (p - 2) × 10, and byte 10 at x 80.
  const auto r = Render(page, {}, {0, 2, 1, 41}, 400, 24);
  for (int p = 2; p <= 9; ++p) EXPECT_EQ(r->TextAt({(p - 2) * 10, 0, 0, 0}), u" ") << "byte " << p;
  const auto h = r->canvas.CharactersAt(80, 0);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].character, u'H');
  EXPECT_EQ(h[0].text, kWhite) << "no colour code took effect";
  EXPECT_EQ(h[0].bottom, 12) << "the header row keeps its own height";
  EXPECT_EQ(r->TextAt({10, 12, 0, 0}), u"E") << "row 1 is drawn below the header";
  const PageRecord& decoded = r->Link().decodedText;
  // The decoded header keeps bytes 0 to 9 as zeros, and the header text starts at byte 10.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(decoded.Header[i], 0) << "header byte " << i;
  EXPECT_EQ(RowText(decoded.Header).substr(8, 8), "HEADER  ");
}

TEST(PageRendererTest, HiddenColumnZeroAttributesTakeEffect) {
  // Byte 2 is never drawn, but a code there still sets the attributes of the cells after it. Row 2
  // switches to green mosaics before its full block.
  const PageRecord page = MakePage({}, {{1, Code(0x01) + "RED"}, {2, Code(0x12) + Code(0x7F)}});
  const auto r = Render(page);
  const auto red = r->canvas.CharactersAt(PageCell(1, 3).left, PageCell(1, 3).top);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].character, u'R');
  EXPECT_EQ(red[0].text, kRed);
  EXPECT_TRUE(PaintedAll(*r, PageCell(2, 3), kGreen)) << "a full mosaic in green";
  EXPECT_EQ(r->Link().decodedText.Display[0][2], 0x01) << "the hidden code is in the decoded text";
}

TEST(PageRendererTest, ClockRangeContinuesTheHeadersColours) {
  // Header text starts at byte 10: a yellow code at byte 20 colours the
  // clock in bytes 35-41.
  const std::string text = "CEEFAX 1  " + Code(0x03) + "MON 29 MAY    12:34/5";
  // The header text is placed from byte 10, so index 25 of the string is byte 35, the first clock
  // column.
  ASSERT_EQ(text[25], '1') << "premise: byte 35";
  const PageRecord page = MakePage({.text = text}, {});
  // Seventy pixels give each of the seven clock columns 10 pixels, so byte 35 starts at x 0.
  const auto r = Render(page, {.showUnboxed = true}, kClockCells, 70, 12);
  ASSERT_TRUE(r->drawn);
  const auto first = r->canvas.CharactersAt(0, 0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].character, u'1');
  EXPECT_EQ(first[0].text, kYellow);
}

// ---- Double height ----------------------------------------------------------------------------

TEST(PageRendererTest, DoubleHeightRowTakesTheNextRowsSpace) {
  // Row 5 holds " AB" in bytes 2 to 4, the double-height code in byte 5, and "CD" in bytes 6 to 7.
  // Row 5 takes row 6's 12 pixels, and row 6 gets height 0 and is not drawn. Row 24 has no next
  // row to take, so its double-height text is clipped to its own 12 pixels, ending at kPageHeight.
  const PageRecord page = MakePage(
      {}, {{5, " AB" + Code(0x0D) + "CD"}, {6, " HIDDEN"}, {7, " SEVEN"}, {24, " " + Code(0x0D) + "LAST"}});
  const auto r = Render(page);
  const CellGrid& grid = r->Link().grid;
  EXPECT_EQ(grid.rowHeights[5], 24);
  EXPECT_EQ(grid.rowHeights[6], 0);
  EXPECT_EQ(grid.rowHeights[7], 12);
  EXPECT_EQ(grid.rowHeights[24], 12) << "no row after the last to take";
  EXPECT_TRUE(NoCharactersOnRowTop(*r, 6 * kCellHeight)) << "row 6 is not drawn";
  const auto a = r->canvas.CharactersAt(PageCell(5, 3).left, PageCell(5, 3).top);
  const auto c = r->canvas.CharactersAt(PageCell(5, 6).left, PageCell(5, 6).top);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(c.size(), 1u);
  // Cells before the code are not double height, yet they are placed so they end at the bottom of
  // the 24-pixel band, like the cells after it.
  EXPECT_FALSE(a[0].doubleHeight) << "before the code: normal size at the top of the band";
  EXPECT_EQ(a[0].bottom, 7 * kCellHeight) << "the band is filled";
  EXPECT_TRUE(c[0].doubleHeight);
  EXPECT_EQ(c[0].bottom, 7 * kCellHeight);
  EXPECT_EQ(r->TextAt(PageCell(7, 3)), u"S") << "row 7 in its place";
  const auto last = r->canvas.CharactersAt(PageCell(24, 4).left, PageCell(24, 4).top);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(last[0].doubleHeight);
  EXPECT_EQ(last[0].bottom, kPageHeight);
  EXPECT_EQ(r->Link().decodedText.Display[5][3], ' ') << "the decoded text of the hidden row is untouched";
}

// ---- Mosaics and hold ------------------------------------------------------------------------

struct HoldCase {
  const char* name;
  std::string row;  // from byte 2
  int cell;         // byte position checked
  Colour fill;      // what every pixel of it shows
};

// Bytes: 3 red mosaics (set-after), 4 hold (set-at), 5 full block,
// 6 'A' blasting through, 7 green mosaics (set-after).
const HoldCase kHoldCases[] = {
    {"HeldBlockUnderSetAfterColour", " " + Code(0x11) + Code(0x1E) + Code(0x7F) + "A" + Code(0x12), 7, kRed},
    {"MosaicSpaceIsHeld", " " + Code(0x11) + Code(0x1E) + Code(0x7F) + " " + Code(0x12), 7, kBlack},
    {"NoHoldShowsBackground", " " + Code(0x11) + " " + Code(0x7F) + "A" + Code(0x12), 7, kBlack},
    {"ReleaseCellStillHolds", " " + Code(0x11) + Code(0x1E) + Code(0x7F) + Code(0x1F), 6, kRed},
    {"HoldCellShowsHeldMosaic", " " + Code(0x11) + Code(0x7F) + Code(0x1E), 5, kRed},
    // 6 alpha white, 7 'X' or a space, 8 mosaics again, 9 escape under hold.
    {"AlphaCharacterClearsHeld",
     " " + Code(0x11) + Code(0x1E) + Code(0x7F) + Code(0x07) + "X" + Code(0x11) + Code(0x1B), 9, kBlack},
    {"AlphaSpaceKeepsHeld",
     " " + Code(0x11) + Code(0x1E) + Code(0x7F) + Code(0x07) + " " + Code(0x11) + Code(0x1B), 9, kRed},
};

class HoldMosaicsTest : public testing::TestWithParam<HoldCase> {};

// Each case is rendered on row 2 and needs every pixel of the checked cell in the fill colour, so
// a partly lit mosaic fails. Under hold, a control-code cell repeats the last mosaic in its old
// colour: green is set-after, so byte 7 stays red. A mosaic space held last shows black. An
// alphanumeric character clears the held mosaic; an alphanumeric space does not.
TEST_P(HoldMosaicsTest, CellShows) {
  const auto r = Render(MakePage({}, {{2, GetParam().row}}));
  EXPECT_TRUE(PaintedAll(*r, PageCell(2, GetParam().cell), GetParam().fill))
      << "centre 0x" << std::hex << CentreColour(*r, PageCell(2, GetParam().cell));
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldMosaicsTest, testing::ValuesIn(kHoldCases), CaseName());

TEST(PageRendererTest, BlastThroughDrawsTheLetter) {
  // The uppercase 'A' in byte 5 is drawn as a letter in the current red, and mosaic mode still
  // applies to byte 6.
  const auto r = Render(MakePage({}, {{2, " " + Code(0x11) + Code(0x7F) + "A" + Code(0x7F)}}));
  const auto a = r->canvas.CharactersAt(PageCell(2, 5).left, PageCell(2, 5).top);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].character, u'A');
  EXPECT_EQ(a[0].text, kRed);
  EXPECT_TRUE(PaintedAll(*r, PageCell(2, 6), kRed)) << "mosaics continue after it";
}

struct SixelCase {
  const char* name;
  bool separated;
  int code;
  std::vector<PixelRect> want;  // relative to the cell's top left; cell 10 x 12
};

// In a 10 x 12 cell, contiguous sixels split the width 5/5 and the height 4/4/4. Separated sixels
// shrink each block by one pixel per side, to 3 x 2. From the cases, bits 0x01/0x02 light the top
// pair, 0x04/0x08 the middle pair and 0x10/0x40 the bottom pair, left then right. Bit 0x20 lights
// nothing: 0x35 lights the left column.
const SixelCase kSixelCases[] = {
    {"ContiguousFull", false, 0x7F,
     {{0, 0, 5, 4}, {5, 0, 10, 4}, {0, 4, 5, 8}, {5, 4, 10, 8}, {0, 8, 5, 12}, {5, 8, 10, 12}}},
    {"SeparatedFull", true, 0x7F,
     {{1, 1, 4, 3}, {6, 1, 9, 3}, {1, 5, 4, 7}, {6, 5, 9, 7}, {1, 9, 4, 11}, {6, 9, 9, 11}}},
    {"TopLeft", false, 0x21, {{0, 0, 5, 4}}},
    {"Bit0x20Ignored", true, 0x60, {{6, 9, 9, 11}}},
    {"LeftColumn", false, 0x35, {{0, 0, 5, 4}, {0, 4, 5, 8}, {0, 8, 5, 12}}},
    {"Blank", true, 0x20, {}},
};

class MosaicSixelsTest : public testing::TestWithParam<SixelCase> {};

TEST_P(MosaicSixelsTest, FillsCellThenLitSixels) {
  const SixelCase& c = GetParam();
  // Row 6: byte 3 selects white mosaics, byte 4 selects separated or contiguous graphics, and byte
  // 5 holds the tested mosaic.
  const std::string row = " " + Code(0x17) + Code(c.separated ? 0x1A : 0x19) + Code(c.code);
  const auto r = Render(MakePage({}, {{6, row}}));
  const PixelRect cell = PageCell(6, 5);
  const auto& fills = r->canvas.Fills();
  // The cell is first filled whole with the background. Its lit sixels then follow in fill order,
  // and the loop collects them until a fill leaves the cell or covers it whole.
  const auto first = std::find_if(fills.begin(), fills.end(), [&](const FillCall& f) { return f.rect == cell; });
  ASSERT_NE(first, fills.end()) << "the cell is filled with the background first";
  EXPECT_EQ(first->colour, kBlack);
  std::vector<PixelRect> got;
  const auto inCell = [&](const PixelRect& rect) { return rect.left >= cell.left && rect.right <= cell.right; };
  for (auto f = first + 1; f != fills.end() && inCell(f->rect) && f->rect != cell; ++f) {
    EXPECT_EQ(f->colour, kWhite);
    got.push_back({f->rect.left - cell.left, f->rect.top - cell.top, f->rect.right - cell.left,
                   f->rect.bottom - cell.top});
  }
  EXPECT_EQ(got, c.want);
}

INSTANTIATE_TEST_SUITE_P(Codes, MosaicSixelsTest, testing::ValuesIn(kSixelCases), CaseName());

// For cells 1 to 4 pixels on a side, every sixel MosaicSixels reports must be non-empty and inside
// the cell, in both modes. The bar from BarRect must stay inside the cell and be at most 2 rows
// high.
TEST(CellGeometryTest, TinyCellsGiveNoEmptyRectangles) {
  for (int32_t w = 1; w <= 4; ++w) {
    for (int32_t h = 1; h <= 4; ++h) {
      const PixelRect cell{7, 9, 7 + w, 9 + h};
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      for (const bool separated : {false, true}) {
        const SixelRects sixels = MosaicSixels(cell, 0x7F, separated);
        for (int i = 0; i < sixels.count; ++i) {
          const PixelRect& s = sixels.rects[static_cast<size_t>(i)];
          EXPECT_TRUE(s.left >= cell.left && s.top >= cell.top && s.right <= cell.right && s.bottom <= cell.bottom &&
                      s.Width() > 0 && s.Height() > 0);
        }
      }
      const PixelRect bar = BarRect(cell);
      EXPECT_TRUE(bar.top >= cell.top && bar.bottom <= cell.bottom && bar.Height() <= 2);
    }
  }
}

// ---- Conceal and Reveal ---------------------------------------------------------------------

TEST(PageRendererTest, ConcealHidesPastAColourCode) {
  // Row 3: byte 3 conceals, bytes 4 and 5 are "AB", byte 6 is green and bytes 7 and 8 are "CD".
  // The colour code does not end concealment, so bytes 4 to 8 show nothing or a space. In the
  // decoded text, the concealed letters become spaces while the codes stay.
  const PageRecord page = MakePage({}, {{3, " " + Code(0x18) + "AB" + Code(0x02) + "CD"}});
  const auto hidden = Render(page);
  for (int p = 4; p <= 8; ++p) {
    const std::u16string text = hidden->TextAt(PageCell(3, p));
    EXPECT_TRUE(text.empty() || text == u" ") << "byte " << p;
  }
  EXPECT_EQ(RowText(hidden->Link().decodedText.Display[2]).substr(1, 6), Code(0x18) + "  " + Code(0x02) + "  ")
      << "concealed characters are not in the decoded text";

  // With reveal set, the same cells show their letters, and 'D' takes the green that byte 6 set.
  const auto revealed = Render(page, {.reveal = true});
  EXPECT_EQ(revealed->TextAt(PageCell(3, 4)), u"A");
  const auto d = revealed->canvas.CharactersAt(PageCell(3, 8).left, PageCell(3, 8).top);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].character, u'D');
  EXPECT_EQ(d[0].text, kGreen);
  EXPECT_EQ(RowText(revealed->Link().decodedText.Display[2]).substr(1, 6), Code(0x18) + "AB" + Code(0x02) + "CD");
}

// ---- Boxing ----------------------------------------------------------------------------------

struct BoxCase {
  const char* name;
  bool c5, c6, showUnboxed;
  bool outsideDrawn;
};

const BoxCase kBoxCases[] = {
    {"Newsflash", true, false, false, false},
    {"Subtitle", false, true, false, false},
    {"SubtitleShowUnboxed", false, true, true, true},
    {"NotBoxed", false, false, false, true},
};

class BoxingTest : public testing::TestWithParam<BoxCase> {};

// Row 20: bytes 3-4 "UT", 5-6 start box, 7-8 "IN", 9-10 end box, 11-13 "OUT",
// 14 conceal, 15 'X' concealed, 16 start box, 17 'Y' (a concealed cell
// outside a box is not drawn either).
// A blue background shows which cells were drawn: the rest keep the
// output's black.
TEST_P(BoxingTest, OnlyBoxedCellsAreDrawn) {
  const BoxCase& c = GetParam();
  const PageRecord page =
      MakePage({.c5 = c.c5, .c6 = c.c6, .text = "HEADER"},
               {{20, "OUT" + Code(0x0B) + Code(0x0B) + "IN" + Code(0x0A) + Code(0x0A) + "OUT" + Code(0x18) + "X" +
                      Code(0x0B) + "Y"}});
  // The blue background marks the drawn cells, since cells left undrawn keep the canvas's black.
  const RenderSettings settings{.background = kBlue, .showUnboxed = c.showUnboxed};
  const auto r = Render(page, settings);
  const Colour outside = c.outsideDrawn ? kBlue : kBlack;
  for (const int p : {3, 4, 5, 10, 11, 13, 14, 15, 16}) {
    EXPECT_EQ(CentreColour(*r, PageCell(20, p)), outside) << "byte " << p;
  }
  for (const int p : {6, 7, 8, 9, 17}) EXPECT_EQ(CentreColour(*r, PageCell(20, p)), kBlue) << "byte " << p;
  EXPECT_EQ(r->TextAt(PageCell(20, 7)), u"I");
  EXPECT_EQ(r->TextAt(PageCell(20, 3)), c.outsideDrawn ? u"U" : u"");
  // On a newsflash or subtitle page without showUnboxed, nothing at all is drawn on the header
  // row.
  EXPECT_EQ(NoCharactersOnRowTop(*r, 0), !c.outsideDrawn) << "the header is outside any box";
  EXPECT_EQ(RowText(r->Link().decodedText.Display[19]).substr(0, 3), "OUT")
      << "characters outside boxes are still decoded";
}

INSTANTIATE_TEST_SUITE_P(Pages, BoxingTest, testing::ValuesIn(kBoxCases), CaseName());

// Even with C6 set, the header and clock ranges draw their text as if no boxing applied.
TEST(PageRendererTest, HeaderAndClockRendersIgnoreBoxing) {
  const std::string text = "SUBTITLES        MON 29 12:34/56";
  const PageRecord page = MakePage({.c6 = true, .text = text}, {});
  const auto header = Render(page, {.showUnboxed = true}, kHeaderCells, 390, 12);
  EXPECT_EQ(header->TextAt({70, 0, 0, 0}), u"S") << "byte 10";
  const auto clock = Render(page, {.showUnboxed = true}, kClockCells, 70, 12);
  EXPECT_EQ(clock->TextAt({0, 0, 0, 0}), std::u16string(1, static_cast<char16_t>(text[25]))) << "byte 35";
}

// ---- Character sets, the bar, X/26 --------------------------------------------------------

const CharacterCase kCharacterCases[] = {
    {"Option7NormalIsGreek", 7, false, 0x41, 0x0391},
    {"Option7AlternateIsLatin", 7, true, 0x41, 0x0041},
    {"Option7AlternateRumanian", 7, true, 0x5B, 0x00C2},
    {"GermanDegree", 1, false, 0x60, 0x00B0},
    {"EnglishPound", 0, false, 0x23, 0x00A3},
};

class PageCharacterTest : public testing::TestWithParam<CharacterCase> {};

// The national option and the alternate-set flag choose the glyph drawn. With option 7 the flag
// switches between Greek and Latin letters for 0x41. The decoded text keeps the transmitted code
// in either case.
TEST_P(PageCharacterTest, DrawnInThePagesSet) {
  const CharacterCase& c = GetParam();
  const auto r = Render(MakePage({.nationalOption = c.nationalOption}, {{1, " " + Code(c.code)}}),
                        {.alternateCharacterSet = c.alternate});
  EXPECT_EQ(r->TextAt(PageCell(1, 3)), std::u16string(1, c.want));
  EXPECT_EQ(r->Link().decodedText.Display[0][3], c.code);
}

INSTANTIATE_TEST_SUITE_P(Sets, PageCharacterTest, testing::ValuesIn(kCharacterCases), CaseName());

TEST(PageRendererTest, EnglishGraveIsADrawnBar) {
  // Byte 3 is yellow, and byte 4 is '`', which on the English option is drawn as a bar rather than
  // a glyph. Pixel rows 5 and 6 of the cell take the text colour, rows 4 and 7 stay black, and the
  // decoded text holds a space.
  const auto r = Render(MakePage({}, {{4, " " + Code(0x03) + "`"}}));
  const PixelRect cell = PageCell(4, 4);
  EXPECT_TRUE(r->TextAt(cell).empty()) << "no glyph";
  EXPECT_EQ(r->canvas.Pixel(cell.left, cell.top + 4), kBlack);
  EXPECT_TRUE(PaintedAll(*r, {cell.left, cell.top + 5, cell.right, cell.top + 7}, kYellow)) << "two rows in the text colour";
  EXPECT_EQ(r->canvas.Pixel(cell.right - 1, cell.top + 7), kBlack);
  EXPECT_EQ(r->Link().decodedText.Display[3][4], ' ') << "the bar is not decoded text";
}

TEST(PageRendererTest, EnhancementReplacesTheCharacterAtItsRowAndColumn) {
  // The X/26 packet replaces the character at row 3, byte 7 with £ and leaves byte 6 alone. The
  // enhancement table is indexed row × 40 + display column, so byte 7 is entry 3 × 40 + 5.
  const Packet x26 = TripletPacket(1, 26, 0, {Triplet(43, 0x04, 0), Triplet(5, 0x0F, 0x23), Triplet(63, 0x1F, 0)});
  const PageRecord page = MakePage({}, {{3, "ABCDEFGH"}}, {x26});
  const auto r = Render(page);
  EXPECT_EQ(r->TextAt(PageCell(3, 7)), u"\u00A3");
  EXPECT_EQ(r->TextAt(PageCell(3, 6)), u"E");
  EXPECT_EQ(r->Link().decodedText.Display[2][7], 'F') << "the decoded text keeps the transmitted code";
  EXPECT_EQ(r->Link().enhancements[3 * 40 + 5], u'\u00A3');
}

// ---- Header control bits ------------------------------------------------------------------

TEST(PageRendererTest, SuppressedHeaderKeepsItsGridSpace) {
  // With C7 set, the header draws nothing but keeps its 12-pixel row, so row 1 stays in place. The
  // decoded header becomes eight zero bytes followed by spaces.
  const auto r = Render(MakePage({.c7 = true, .text = "HEADER"}, {{1, " ONE"}}));
  EXPECT_TRUE(NoCharactersOnRowTop(*r, 0));
  EXPECT_EQ(r->TextAt(PageCell(1, 3)), u"O") << "row 1 stays in its place";
  EXPECT_EQ(r->Link().grid.rowHeights[0], kCellHeight);
  EXPECT_EQ(RowText(r->Link().decodedText.Header), std::string(8, '\0') + std::string(32, ' '));
}

TEST(PageRendererTest, InhibitedDisplayDrawsOnlyTheHeader) {
  // With C10 set, only the header is drawn. Rows 1 to 24 are skipped entirely, so row 5's
  // double-height code does not take row 6's space. The decoded rows are spaces.
  const auto r = Render(MakePage({.c10 = true, .text = "HEADER"}, {{1, " ONE"}, {5, Code(0x0D) + "TWO"}}));
  EXPECT_EQ(r->TextAt({70, 0, 0, 0}), u"H") << "byte 10";
  for (int row = 1; row <= 24; ++row) EXPECT_TRUE(NoCharactersOnRowTop(*r, row * kCellHeight)) << "row " << row;
  EXPECT_EQ(r->Link().grid.rowHeights[5], kCellHeight) << "a skipped row doubles nothing";
  EXPECT_EQ(r->Link().grid.rowHeights[6], kCellHeight);
  EXPECT_EQ(RowText(r->Link().decodedText.Display[0]), std::string(40, ' '));
}

// ---- Colours --------------------------------------------------------------------------------

TEST(PageRendererTest, BackgroundCodesAreSetAtAndColourCodesSetAfter) {
  // 3 red (set-after), 4 new background (set-at), 5 'A', 6 black background (set-at), 7 'B'.
  const auto r = Render(MakePage({}, {{1, " " + Code(0x01) + Code(0x1D) + "A" + Code(0x1C) + "B"}}));
  // The red code in byte 3 is set-after and changes only the text colour, so its own cell stays on
  // the black background.
  EXPECT_EQ(CentreColour(*r, PageCell(1, 3)), kBlack);
  EXPECT_EQ(CentreColour(*r, PageCell(1, 4)), kRed) << "new background paints its own cell";
  const auto a = r->canvas.CharactersAt(PageCell(1, 5).left, PageCell(1, 5).top);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, kRed);
  EXPECT_EQ(a[0].background, kRed);
  EXPECT_EQ(CentreColour(*r, PageCell(1, 6)), kBlack) << "black background paints its own cell";
}

TEST(PageRendererTest, MonochromeIgnoresColourCodes) {
  const PageRecord page = MakePage({}, {{1, " " + Code(0x01) + "R" + Code(0x1D) + "X" + Code(0x15) + Code(0x7F)}});
  // Print settings: black text on white, with colour codes ignored. The red code, the
  // new-background code and the mosaic colour code change no colour. Byte 5 still enters mosaic
  // mode, so byte 8's full block is solid black.
  const RenderSettings print{.foreground = kBlack, .background = kWhite, .monochrome = true};
  const auto r = Render(page, print);
  ASSERT_GE(r->canvas.Fills().size(), 1u);
  EXPECT_EQ(r->canvas.Fills()[0].rect, (PixelRect{0, 0, kPageWidth, kPageHeight}));
  EXPECT_EQ(r->canvas.Fills()[0].colour, kWhite) << "the output starts white";
  const auto red = r->canvas.CharactersAt(PageCell(1, 4).left, PageCell(1, 4).top);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].text, kBlack);
  EXPECT_EQ(red[0].background, kWhite);
  EXPECT_TRUE(PaintedAll(*r, PageCell(1, 8), kBlack)) << "mosaic mode still switches, in the text colour";
  // With default settings, the first fill covers the output in black rather than white.
  EXPECT_EQ(Render(page)->canvas.Fills()[0].colour, kBlack) << "colour output starts black";
}

TEST(PageRendererTest, ZeroRecordIsAnEmptyBlackPage) {
  PageRecord page;
  std::memset(&page, 0, sizeof page);
  const auto r = Render(page);
  ASSERT_TRUE(r->drawn);
  EXPECT_TRUE(PaintedAll(*r, {0, 0, kPageWidth, kPageHeight}, kBlack));
  for (const DrawnCharacter& c : r->canvas.Characters()) EXPECT_EQ(c.character, u' ');
}

// ---- Decoded text ---------------------------------------------------------------------------

TEST(PageRendererTest, DecodedTextHoldsControlCodesAndAlphanumericsOnly) {
  // 3 red, 4-5 "AB", 6 red mosaics, 7 a mosaic, 8 'C' blasting through,
  // 9 conceal, 10 'D' concealed, 11 yellow, 12 '`' (English: the bar).
  const std::string row = " " + Code(0x01) + "AB" + Code(0x11) + Code(0x7F) + "C" + Code(0x18) + "D";
  // Row 2 puts '`' in byte 4 and an alphanumeric 0x7F in byte 5. The expected record starts from
  // ClearPageRecord, and only the bytes the decoder should write are set.
  const PageRecord page = MakePage({.text = "HEAD"}, {{1, row}, {2, "  `" + Code(0x7F)}});
  const auto r = Render(page);
  PageRecord want;
  ClearPageRecord(want);
  std::memcpy(want.Header + 10, "HEAD", 4);
  // From byte 2 onwards: the space, the red code, "AB" and the mosaic code are kept. The mosaic in
  // byte 7 and the blast-through 'C' in byte 8 become spaces. The conceal code is kept, and
  // concealed 'D' becomes a space.
  const uint8_t codes[] = {' ', 0x01, 'A', 'B', 0x11, ' ', ' ', 0x18, ' '};
  std::memcpy(want.Display[0] + 2, codes, sizeof codes);
  want.Display[1][5] = 0x7F;  // an alphanumeric DEL
  EXPECT_EQ(FirstDifference(r->Link().decodedText, want), "");
}

// ---- Flashing ---------------------------------------------------------------------------------

TEST(PageRendererTest, FlashCellsOfADoubleHeightRow) {
  // Row 5: byte 3 is double height, byte 4 flash, bytes 5 and 6 "FL", byte 7 steady and byte 8
  // 'X'. Row 6 is covered by row 5 and is never drawn, so its flash adds nothing. Row 8: byte 3
  // blue, byte 4 new background, byte 5 flash, byte 6 conceal and byte 7 concealed 'Z'.
  const PageRecord page = MakePage({}, {{5, " " + Code(0x0D) + Code(0x08) + "FL" + Code(0x09) + "X"},
                                        {6, " " + Code(0x08) + "YYY"},
                                        {8, " " + Code(0x04) + Code(0x1D) + Code(0x08) + Code(0x18) + "Z"}});
  auto r = std::make_unique<Rendering>(kPageWidth, kPageHeight);
  // Add takes row, left, top, width, height and background. This entry from an earlier render must
  // be dropped by RenderPage, since exactly four cells remain afterwards.
  r->flashes.Add(3, 1, 2, 3, 4, kRed);  // a cell of an earlier render
  ASSERT_TRUE(RenderPage(r->canvas, page, kPageCells, kPageWidth, kPageHeight, {}, &r->flashes, nullptr));
  const auto& cells = r->flashes.Cells();
  ASSERT_EQ(cells.size(), 4u);
  // The flash code's own cell and the two letters flash, while the steady code's cell does not.
  // Each is 24 pixels high because the row is double height.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PixelRect want = PageCell(5, 4 + static_cast<int>(i));
    EXPECT_EQ(cells[i].Row, 5);
    EXPECT_EQ((PixelRect{cells[i].Left, cells[i].Top, cells[i].Left + cells[i].Width, cells[i].Top + cells[i].Height}),
              (PixelRect{want.left, want.top, want.right, want.top + 2 * kCellHeight}));
    EXPECT_EQ(cells[i].Background, kBlack);
  }
  EXPECT_EQ(cells[3].Row, 8) << "the flash code's own cell; concealed cells do not flash";
  EXPECT_EQ(cells[3].Left, PageCell(8, 5).left);
  EXPECT_EQ(cells[3].Background, kBlue);
}

TEST(PageRendererTest, FlashCellsOnlyWhereDrawn) {
  // Subtitle page, row 9: 3 start box, 4 flash, 5 'A', 6 end box (drawn
  // inside), 7 'B' outside, 8 start box (drawn outside), 9 'C', 10 steady.
  const PageRecord page = MakePage(
      {.c6 = true}, {{9, " " + Code(0x0B) + Code(0x08) + "A" + Code(0x0A) + "B" + Code(0x0B) + "C" + Code(0x09)}});
  const auto r = Render(page);
  std::vector<int32_t> lefts;
  for (const FlashCell& cell : r->flashes.Cells()) lefts.push_back(cell.Left);
  EXPECT_EQ(lefts, (std::vector<int32_t>{PageCell(9, 4).left, PageCell(9, 5).left, PageCell(9, 6).left,
                                         PageCell(9, 9).left}));
}

// RemoveRow drops every cell of that row. SetOffset gives one offset to all remaining cells, and
// Clear empties the list.
TEST(FlashListTest, RemoveRowAndOffsets) {
  FlashList list;
  list.Add(5, 0, 60, 10, 24, kRed);
  list.Add(6, 10, 72, 10, 12, kBlue);
  list.Add(5, 20, 60, 10, 24, kGreen);
  list.RemoveRow(5);
  ASSERT_EQ(list.Cells().size(), 1u);
  EXPECT_EQ(list.Cells()[0].Row, 6);
  EXPECT_EQ(list.Cells()[0].OffsetX, 0);
  list.SetOffset(7, 9);
  EXPECT_EQ(list.Cells()[0].OffsetX, 7);
  EXPECT_EQ(list.Cells()[0].OffsetY, 9);
  EXPECT_EQ(list.Cells()[0].Background, kBlue);
  list.Clear();
  EXPECT_TRUE(list.Cells().empty());
}

// ---- Link sink ------------------------------------------------------------------------------

TEST(PageRendererTest, LinkSinkIsToldOnceAfterTheLastRow) {
  // Rows 1 to 20 in 200 pixels are 10 pixels each. The double-height row 3 becomes 20 and row 4
  // becomes 0. Rows outside the range report height 0. The sink gets the original page and the
  // enhancement table BuildEnhancementTable gives for this page.
  const Packet x26 = TripletPacket(1, 26, 0, {Triplet(41, 0x04, 0), Triplet(1, 0x0F, 0x24)});
  const PageRecord page = MakePage({.text = "HEADER"}, {{1, " 123"}, {3, Code(0x0D) + "BIG"}}, {x26});
  const CellRange range{1, 3, 20, 41};
  const auto r = Render(page, {}, range, 390, 200);
  const LinkCall& link = r->Link();
  // The canvas call count at the sink equals the final count, so the sink is called after all
  // drawing is done.
  EXPECT_EQ(link.canvasCallsBefore, r->canvas.Calls()) << "nothing drawn after the sink";
  EXPECT_EQ(FirstDifference(link.page, page), "");
  EXPECT_EQ(link.enhancements, BuildEnhancementTable(page, false));
  EXPECT_EQ((std::array{link.range.FirstRow, link.range.FirstColumn, link.range.LastRow, link.range.LastColumn}),
            (std::array<uint8_t, 4>{1, 3, 20, 41}));
  EXPECT_EQ(link.grid.rowHeights[0], 0) << "outside the range";
  EXPECT_EQ(link.grid.rowHeights[1], 10);
  EXPECT_EQ(link.grid.rowHeights[3], 20);
  EXPECT_EQ(link.grid.rowHeights[4], 0);
  EXPECT_EQ(link.grid.rowHeights[21], 0);
  EXPECT_EQ(RowText(link.decodedText.Display[0]).substr(0, 4), " 123");
}

// ---- What cannot be drawn --------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  CellRange range;
  int32_t width, height;
};

// Rows must be 0 to 24 in order and columns 2 to 41 in order. The size must be at least one pixel
// per cell: 38 is too few for 39 columns and 24 too few for 25 rows.
const RefusedCase kRefusedCases[] = {
    {"InvertedRows", {5, 3, 4, 41}, 390, 300},
    {"RowPast24", {0, 3, 25, 41}, 390, 300},
    {"InvertedColumns", {0, 20, 24, 19}, 390, 300},
    {"Column1", {0, 1, 24, 41}, 390, 300},
    {"Column42", {0, 3, 24, 42}, 390, 300},
    {"ZeroWidth", kPageCells, 0, 300},
    {"ZeroHeight", kPageCells, 390, 0},
    {"NegativeSize", kPageCells, -390, -300},
    {"NarrowerThanColumns", kPageCells, 38, 300},
    {"LowerThanRows", kPageCells, 390, 24},
    {"HugeRange", {255, 255, 255, 255}, 390, 300},
};

class RefusedRenderTest : public testing::TestWithParam<RefusedCase> {};

// A refused render returns false, makes no canvas calls, never calls the link sink, and still
// empties the flash list passed in.
TEST_P(RefusedRenderTest, DrawsNothingAndClearsTheFlashList) {
  const RefusedCase& c = GetParam();
  RecordingCanvas canvas(390, 300);
  FlashList flashes;
  flashes.Add(1, 0, 0, 10, 10, kRed);
  CapturingLinkSink links(canvas);
  EXPECT_FALSE(RenderPage(canvas, MakePage({}, {{1, "TEXT"}}), c.range, c.width, c.height, {}, &flashes, &links));
  EXPECT_EQ(canvas.Calls(), 0);
  EXPECT_TRUE(flashes.Cells().empty());
  EXPECT_TRUE(links.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusedRenderTest, testing::ValuesIn(kRefusedCases), CaseName());

TEST(PageRendererTest, AnyBytesAtAnySizeStayInsideTheOutput) {
  // A fixed seed makes every trial's random page bytes the same on each run.
  std::mt19937 random(20260529);
  const int32_t sizes[][2] = {{39, 25}, {40, 26}, {77, 51}, {397, 307}, {1000, 1}};
  for (int trial = 0; trial < 40; ++trial) {
    PageRecord page;
    auto* bytes = reinterpret_cast<uint8_t*>(&page);
    for (size_t i = 0; i < sizeof page; ++i) bytes[i] = static_cast<uint8_t>(random());
    const int32_t* size = sizes[trial % 5];
    // The first row varies from 0 to 2 and the first column from 2 to 5, and the range always ends
    // at row 24, column 41.
    const CellRange range{static_cast<uint8_t>(trial % 3), static_cast<uint8_t>(2 + trial % 4), 24, 41};
    SCOPED_TRACE(testing::Message() << "trial " << trial << " size " << size[0] << "x" << size[1]);
    RecordingCanvas canvas(size[0], size[1]);
    const bool drawn = RenderPage(canvas, page, range, size[0], size[1], {.reveal = trial % 2 == 0}, nullptr, nullptr);
    const int columns = range.LastColumn - range.FirstColumn + 1, rows = range.LastRow - range.FirstRow + 1;
    // Drawing succeeds exactly when there is at least one pixel per column and per row, so the
    // 1000 x 1 size is always refused.
    EXPECT_EQ(drawn, size[0] >= columns && size[1] >= rows);
    // The canvas must record no violations in any trial, whether the page was drawn or refused.
    EXPECT_EQ(canvas.Violations(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ttxtest
