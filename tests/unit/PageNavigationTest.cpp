// Going from page to page and selecting cells without a window: next and
// previous page numbers, typed page numbers, the cell under a point, the
// half-cell rule of a drag and the pixels of a selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CellGeometry.h"
#include "CellSelection.h"
#include "PageNavigation.h"

namespace ttx {

// These gtest printers make failing PageAddress and Cell values readable. Page is printed in hex
// so that 0x23 reads as the digits 23, as in the case names below.
void PrintTo(const PageAddress& address, std::ostream* os) {
  *os << "{" << address.Channel << ", " << int{address.Magazine} << ", 0x" << std::hex << int{address.Page}
      << std::dec << ", " << int{address.SubPage} << "}";
}
void PrintTo(const Cell& cell, std::ostream* os) { *os << "(row " << int{cell.Row} << ", " << int{cell.Position} << ")"; }

namespace {

// Builds an address on the current station with no file name; the subpage defaults to 0.
PageAddress Page(uint8_t magazine, uint8_t page, uint8_t subPage = 0) {
  return {kCurrentStation, magazine, page, subPage, {}};
}

// ---- next and previous page ----

struct StepCase {
  const char* name;
  PageAddress from;
  PageAddress next;
  PageAddress previous;
};

class PageStepTest : public testing::TestWithParam<StepCase> {};

// Both steps land on subpage 0 whatever the starting subpage, as the P123 case shows by starting
// from subpage 4.
TEST_P(PageStepTest, GoesToTheNextAndPreviousPageOnSubPageZero) {
  EXPECT_EQ(NextPageAddress(GetParam().from), GetParam().next);
  EXPECT_EQ(PreviousPageAddress(GetParam().from), GetParam().previous);
}

// Case names write magazine 0 as 8, so P800 is Page(0, 0x00). Stepping wraps across magazines: 199
// goes to 200, 899 goes to 100, and 800 goes back to 799. Page digits above 9 are never produced.
// From 13A the next page is 140 and the previous is 139, 140 goes back to 139 rather than 13F, and
// 1FF steps to 200 and back to 1F9.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageStepTest,
    testing::Values(StepCase{"P123", Page(1, 0x23, 4), Page(1, 0x24), Page(1, 0x22)},
                    StepCase{"P199", Page(1, 0x99), Page(2, 0x00), Page(1, 0x98)},
                    StepCase{"P100", Page(1, 0x00), Page(1, 0x01), Page(0, 0x99)},
                    StepCase{"P899", Page(0, 0x99), Page(1, 0x00), Page(0, 0x98)},
                    StepCase{"P800", Page(0, 0x00), Page(0, 0x01), Page(7, 0x99)},
                    StepCase{"P799", Page(7, 0x99), Page(0, 0x00), Page(7, 0x98)},
                    StepCase{"P139", Page(1, 0x39), Page(1, 0x40), Page(1, 0x38)},
                    StepCase{"P13A", Page(1, 0x3A), Page(1, 0x40), Page(1, 0x39)},
                    StepCase{"P140", Page(1, 0x40), Page(1, 0x41), Page(1, 0x39)},
                    StepCase{"P110", Page(1, 0x10), Page(1, 0x11), Page(1, 0x09)},
                    StepCase{"P1FF", Page(1, 0xFF), Page(2, 0x00), Page(1, 0xF9)}),
    [](const testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

// A step changes only the page number and resets the subpage. The channel and file name are
// carried over unchanged.
TEST(PageStepTest, KeepsChannelAndFileName) {
  const PageAddress from{3, 2, 0x50, 1, "news.tt2"};
  EXPECT_EQ(NextPageAddress(from), (PageAddress{3, 2, 0x51, 0, "news.tt2"}));
  EXPECT_EQ(PreviousPageAddress(from), (PageAddress{3, 2, 0x49, 0, "news.tt2"}));
}

// ---- typed page numbers ----

struct EntryCase {
  const char* name;
  std::wstring typed;
  std::string digits;
  std::optional<PageAddress> address;
};

class PageNumberEntryTest : public testing::TestWithParam<EntryCase> {};

// Every character in these sequences must be accepted (Type returns true), even the ones that
// change nothing.
TEST_P(PageNumberEntryTest, TakesDigitsAndBackspace) {
  PageNumberEntry entry;
  for (wchar_t character : GetParam().typed) EXPECT_TRUE(entry.Type(character)) << int{character};
  EXPECT_EQ(entry.Digits(), GetParam().digits);
  EXPECT_EQ(entry.Address(), GetParam().address);
}

// The first digit must be 1 to 8, so a leading 0 or 9 is accepted but dropped. Later digits may be
// anything. At most three digits are kept, so 1234 keeps 123. Backspace removes the last digit and
// does nothing when there are none. An address exists only with three digits, and a leading 8 maps
// to magazine 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PageNumberEntryTest,
    testing::Values(EntryCase{"OneZeroZero", L"100", "100", Page(1, 0x00)},
                    EntryCase{"EightNineNine", L"899", "899", Page(0, 0x99)},
                    EntryCase{"ZeroFirstIgnored", L"0", "", std::nullopt},
                    EntryCase{"NineFirstIgnored", L"9", "", std::nullopt},
                    EntryCase{"ZeroThenNumber", L"0123", "123", Page(1, 0x23)},
                    EntryCase{"NineAndZeroFollow", L"190", "190", Page(1, 0x90)},
                    EntryCase{"TwoDigits", L"45", "45", std::nullopt},
                    EntryCase{"BackspaceAfterOne", L"1\b", "", std::nullopt},
                    EntryCase{"BackspaceWhenEmpty", L"\b\b", "", std::nullopt},
                    EntryCase{"BackspaceInTheMiddle", L"12\b34", "134", Page(1, 0x34)},
                    EntryCase{"NoFourthDigit", L"1234", "123", Page(1, 0x23)}),
    [](const testing::TestParamInfo<EntryCase>& c) { return std::string(c.param.name); });

// Letters, tab, return, escape, space and punctuation are refused with false and leave the typed
// digits untouched. Clear then empties the entry.
TEST(PageNumberEntryTest, OtherCharactersAreNotItsOwn) {
  PageNumberEntry entry;
  entry.Type(L'5');
  for (wchar_t character : std::wstring(L"d\t\r\x1B a/:")) EXPECT_FALSE(entry.Type(character)) << int{character};
  EXPECT_EQ(entry.Digits(), "5");
  entry.Clear();
  EXPECT_TRUE(entry.Empty());
}

// ---- cells under the pointer ----

// 395 x 303 pixels: columns 0-4 are 11 pixels wide and the rest 10, rows
// 0-2 are 13 pixels high and the rest 12.
constexpr int32_t kWidth = 39 * 10 + 5;
constexpr int32_t kHeight = 25 * 12 + 3;

struct CellCase {
  const char* name;
  int32_t x, y;
  Cell cell;
};

class CellAtTest : public testing::TestWithParam<CellCase> {};

TEST_P(CellAtTest, FindsTheCellUnderThePoint) {
  EXPECT_EQ(CellAt(GetParam().x, GetParam().y, kWidth, kHeight), GetParam().cell);
}

// Cells are {row, byte position}, with positions 3 to 41 for display columns 0 to 38. Trace: x 55
// is past the five 11-pixel columns (0 to 54), so it is column 5, position 8. y 38 is still row 2,
// because rows 0 to 2 cover 0 to 38. Points outside the image clamp to the nearest edge cell.
INSTANTIATE_TEST_SUITE_P(
    Points, CellAtTest,
    testing::Values(CellCase{"Origin", 0, 0, {0, 3}}, CellCase{"AboveAndLeft", -5, -40, {0, 3}},
                    CellCase{"EndOfALargeColumn", 10, 12, {0, 3}}, CellCase{"SecondColumn", 11, 13, {1, 4}},
                    CellCase{"FirstBaseColumn", 55, 38, {2, 8}}, CellCase{"FirstBaseRow", 54, 39, {3, 7}},
                    CellCase{"LastCell", kWidth - 1, kHeight - 1, {24, 41}},
                    CellCase{"BelowAndRight", 5000, 5000, {24, 41}}),
    [](const testing::TestParamInfo<CellCase>& c) { return std::string(c.param.name); });

// A 38 x 24 image has fewer pixels than the 39 columns and 25 rows. Hit-testing then yields only
// the first cell, a drag stays on its anchor, and a selection covers no pixels.
TEST(CellAtTest, ATooSmallImageHasOnlyTheFirstCell) {
  EXPECT_EQ(CellAt(30, 30, 38, 24), (Cell{0, 3}));
  EXPECT_EQ(ReachedCell({2, 9}, 30, 30, 38, 24), (Cell{2, 9}));
  EXPECT_EQ(SelectionRect(WholePage(), 38, 24), PixelRect{});
}

struct DragCase {
  const char* name;
  Cell anchor;
  int32_t x, y;
  Cell reached;
};

class ReachedCellTest : public testing::TestWithParam<DragCase> {};

// A drag only reaches a neighbouring cell once the point is past that cell's middle, in the
// direction of travel. Column 1 spans x 11 to 21, so x 16 keeps position 3 and x 17 reaches
// position 4. Going left from position 10 into column 6 (x 65 to 74), x 69 reaches position 9 but
// x 70 does not. For FarCells, y 100 is only two pixels into row 8, so the result stops at row 7.
// Far outside points clamp to {0, 41}.
TEST_P(ReachedCellTest, TakesACellOncePastItsMiddle) {
  const DragCase& c = GetParam();
  EXPECT_EQ(ReachedCell(c.anchor, c.x, c.y, kWidth, kHeight), c.reached);
}

// Column 1 spans x 11-21 (11 pixels), column 6 x 65-74, column 19 x
// 195-204, row 1 y 13-25, row 8 y 99-110.
INSTANTIATE_TEST_SUITE_P(
    Drags, ReachedCellTest,
    testing::Values(DragCase{"RightBeforeTheMiddle", {0, 3}, 16, 0, {0, 3}},
                    DragCase{"RightPastTheMiddle", {0, 3}, 17, 0, {0, 4}},
                    DragCase{"LeftBeforeTheMiddle", {0, 10}, 70, 0, {0, 10}},
                    DragCase{"LeftPastTheMiddle", {0, 10}, 69, 0, {0, 9}},
                    DragCase{"DownBeforeTheMiddle", {0, 3}, 0, 19, {0, 3}},
                    DragCase{"DownPastTheMiddle", {0, 3}, 0, 20, {1, 3}},
                    DragCase{"UpPastTheMiddle", {2, 3}, 0, 18, {1, 3}},
                    DragCase{"UpBeforeTheMiddle", {2, 3}, 0, 20, {2, 3}},
                    DragCase{"WithinTheAnchor", {1, 4}, 12, 14, {1, 4}},
                    DragCase{"FarCells", {0, 3}, 200, 100, {7, 22}},
                    DragCase{"OutsideTheGrid", {5, 20}, 9999, -30, {0, 41}}),
    [](const testing::TestParamInfo<DragCase>& c) { return std::string(c.param.name); });

// ---- selections ----

TEST(CellSelectionTest, SpansCellsInEitherOrder) {
  // SpanCells orders the two corners by row and by position separately, so even crossed corners
  // give the same rectangle.
  const CellSelection expected{2, 5, 7, 30};
  EXPECT_EQ(SpanCells({2, 5}, {7, 30}), expected);
  EXPECT_EQ(SpanCells({7, 30}, {2, 5}), expected);
  EXPECT_EQ(SpanCells({2, 30}, {7, 5}), expected);
}

TEST(CellSelectionTest, WholePageAndFoundRuns) {
  // RunSelection takes {row, first position, last position}. A first position below 3 is raised to
  // 3, the first drawn column.
  EXPECT_EQ(WholePage(), (CellSelection{0, 3, 24, 41}));
  EXPECT_EQ(RunSelection({1, 3, 7}), (CellSelection{1, 3, 1, 7}));
  EXPECT_EQ(RunSelection({4, 1, 9}), (CellSelection{4, 3, 4, 9}));
}

struct RectCase {
  const char* name;
  CellSelection selection;
  PixelRect rect;
};

class SelectionRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(SelectionRectTest, CoversTheSelectedCells) {
  EXPECT_EQ(SelectionRect(GetParam().selection, kWidth, kHeight), GetParam().rect);
}

// Worked example for RunOnRowOne: positions 3 to 7 are the five 11-pixel columns, so right is 55,
// and row 1 spans y 13 to 26. BaseCells starts at x 55 (5 × 11) and y 39 (3 × 13), and ends at x
// 75 and y 63 (39 + 2 × 12).
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionRectTest,
    testing::Values(RectCase{"WholePage", {0, 3, 24, 41}, {0, 0, kWidth, kHeight}},
                    RectCase{"FirstCell", {0, 3, 0, 3}, {0, 0, 11, 13}},
                    RectCase{"RunOnRowOne", {1, 3, 1, 7}, {0, 13, 55, 26}},
                    RectCase{"BaseCells", {3, 8, 4, 9}, {55, 39, 75, 63}},
                    RectCase{"LastCell", {24, 41, 24, 41}, {kWidth - 10, kHeight - 12, kWidth, kHeight}}),
    [](const testing::TestParamInfo<RectCase>& c) { return std::string(c.param.name); });

// Selection rectangles and hit-testing are checked against LayOutCells, the layout the page is
// drawn in. This covers several sizes, including the smallest that fits, 39 x 25.
TEST(SelectionRectTest, AgreesWithTheGridThePageIsDrawnIn) {
  for (const auto& [width, height] : {std::pair{395, 303}, std::pair{468, 400}, std::pair{39, 25}, std::pair{1279, 1023}}) {
    const std::optional<CellLayout> layout = LayOutCells(kPageCells, width, height);
    ASSERT_TRUE(layout);
    int32_t top = 0;
    // top accumulates the row heights, so each row starts where the previous one ended, remainder
    // pixels included.
    for (uint8_t row = 0; row <= 24; ++row) {
      const int32_t bottom = top + layout->grid.rowHeights[row];
      for (uint8_t position = 3; position <= 41; ++position) {
        const int32_t left = layout->columnLefts[position];
        const PixelRect expected{left, top, left + layout->grid.columnWidths[position], bottom};
        EXPECT_EQ(SelectionRect({row, position, row, position}, width, height), expected)
            << width << "x" << height << " row " << int{row} << " position " << int{position};
        // The bottom-left pixel of each cell must map back to that cell, so the grid and CellAt
        // agree at the edges.
        EXPECT_EQ(CellAt(expected.left, expected.bottom - 1, width, height), (Cell{row, position}));
      }
      top = bottom;
    }
  }
}

// The run covers x 0 to 54 and y 13 to 25. x 55 is the first pixel of column 5, y 12 is the last
// of row 0, and y 26 is the first of row 2.
TEST(SelectionRectTest, ContainsOnlyThePixelsOfItsCells) {
  const CellSelection run{1, 3, 1, 7};
  EXPECT_TRUE(SelectionContains(run, 0, 13, kWidth, kHeight));
  EXPECT_TRUE(SelectionContains(run, 54, 25, kWidth, kHeight));
  EXPECT_FALSE(SelectionContains(run, 55, 20, kWidth, kHeight));
  EXPECT_FALSE(SelectionContains(run, 20, 12, kWidth, kHeight));
  EXPECT_FALSE(SelectionContains(run, 20, 26, kWidth, kHeight));
}

}  // namespace
}  // namespace ttx
