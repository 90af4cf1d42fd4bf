// The text of a rectangle of cells as the clipboard carries it: the lines of
// a whole page, what each kind of cell becomes, which rows give no line,
// and the fractions spelled out after the ANSI conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CellText.h"
#include "RenderTestSupport.h"

namespace ttxtest {
namespace {

using ttx::CellRange;
using ttx::CellRangeText;
using ttx::PageRecord;

// The lines of `text`, each without its CR LF; a line not ended by CR LF
// is returned as it is, so the test sees it.
std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  // The loop stops once start reaches the end, so empty text gives no lines and a text ending in
  // CR LF gives no empty last line: "A\r\nB\r\n" gives "A" and "B".
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Steps past both characters of the CR LF, so the next line starts right after the LF.
    start = end + 2;
  }
  return lines;
}

std::u16string Spaces(size_t count) { return std::u16string(count, u' '); }

// The header line is 7 spaces, the 10 characters of the text and 22 spaces of padding: 39 in all,
// the same width as every row. With CR LF each line takes 41 characters, so the whole page is
// 1025.
TEST(CellTextTest, WholePageIsTwentyFiveLinesOfThirtyNineCharacters) {
  const PageRecord page = MakePage({.text = "QORTEL 100"}, {{1, " FIRST"}, {24, " LAST"}});
  const std::u16string text = CellRangeText(page, ttx::kPageCells, {});
  const std::vector<std::u16string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 25u);
  for (const std::u16string& line : lines) EXPECT_EQ(line.size(), 39u);
  EXPECT_EQ(text.size(), 25u * 41u) << "every line ends in CR LF";
  EXPECT_EQ(lines[0], Spaces(7) + u"QORTEL 100" + Spaces(22)) << "header bytes 3-9 are spaces";
  EXPECT_EQ(lines[1], u"FIRST" + Spaces(34)) << "byte 2 is not copied";
  EXPECT_EQ(lines[12], Spaces(39));
  EXPECT_EQ(lines[24], u"LAST" + Spaces(35));
}

// One display row (row 2) copied from byte 3, first characters only.
struct CellCase {
  const char* name;
  std::string row;  // bytes 2-41
  std::u16string want;
  // The defaults give the English set with concealed text hidden, and copying starts at byte 3,
  // the first byte that is copied.
  ttx::RenderSettings settings = {};
  int nationalOption = 0;
  int firstColumn = 3;
};

// Each row string starts at byte 2, so the first character copied is its second one. For example,
// in AttributesLeftOfTheRangeApply, byte 3 is 0x11, bytes 4-6 are ABC, byte 7 is 0x07 and byte 8
// is D. Copying from byte 5 turns B and C into spaces because the mosaic code to their left still
// applies, and the 0x07 at byte 7 becomes a space too, which leaves "   D".
const CellCase kCellCases[] = {
    {"ColourCodeIsSpace", " " + Code(0x01) + "RED", u" RED"},
    {"MosaicsAndBlastThroughAreSpaces", " " + Code(0x11) + Code(0x7F) + "A" + Code(0x07) + "B", u"    B"},
    {"HeldMosaicIsSpace", " " + Code(0x11) + Code(0x1E) + Code(0x7F) + Code(0x13) + "x", u"     "},
    {"ConcealedToTheEndOfTheRow", " " + Code(0x18) + "AB" + Code(0x02) + "CD", u"      "},
    {"RevealShowsConcealed", " " + Code(0x18) + "AB" + Code(0x02) + "CD", u" AB CD", {.reveal = true}},
    {"CodeSixtyIsSpaceOnEnglish", " A`B", u"A B"},
    {"CodeSixtyIsSpaceOnGerman", " A`B", u"A B", {}, 1},
    {"EnglishHalf", " 1\\", u"1\u00BD"},
    {"GermanUmlaut", " [|", u"\u00C4\u00F6", {}, 1},
    {"GreekCapitalAlpha", " A", u"\u0391", {}, 7},
    {"AlternateRumanian", " A[", u"A\u00C2", {.alternateCharacterSet = true}, 7},
    {"AttributesLeftOfTheRangeApply", " " + Code(0x11) + "ABC" + Code(0x07) + "D", u"   D", {}, 0, 5},
    {"ConcealLeftOfTheRangeApplies", " " + Code(0x18) + "ABC", u"  ", {}, 0, 5},
};

class CellTextCharacterTest : public testing::TestWithParam<CellCase> {};

TEST_P(CellTextCharacterTest, CopiesAsTheCase) {
  const CellCase& c = GetParam();
  const PageRecord page = MakePage({.nationalOption = c.nationalOption}, {{2, c.row}});
  // Row 2 is copied from firstColumn through byte 41.
  const CellRange range{2, static_cast<uint8_t>(c.firstColumn), 2, 41};
  const std::u16string text = CellRangeText(page, range, c.settings);
  // The count is 41 - firstColumn + 1 characters plus CR LF. From byte 3 that is 39 + 2 = 41.
  ASSERT_EQ(text.size(), static_cast<size_t>(42 - c.firstColumn + 2));
  // Only the leading characters named by the case are checked, so a case need not spell out the
  // rest of the row.
  EXPECT_EQ(text.substr(0, c.want.size()), c.want);
  EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cells, CellTextCharacterTest, testing::ValuesIn(kCellCases), CaseName());

TEST(CellTextTest, EnhancementCharacterReplacesTheCode) {
  // Address 43 with mode 0x04 selects row 3, and the G2 triplet puts code 0x23 (a pound sign) at
  // display column 5. The termination triplet ends the packet.
  const Packet x26 = TripletPacket(1, 26, 0, {Triplet(43, 0x04, 0), Triplet(5, 0x0F, 0x23), Triplet(63, 0x1F, 0)});
  const PageRecord page = MakePage({}, {{3, "ABCDEFGH"}}, {x26});
  // Range columns count bytes, so D is at byte 5, and the enhancement replaces F at byte 7.
  EXPECT_EQ(CellRangeText(page, {3, 5, 3, 8}, {}), u"DE\u00A3G\r\n") << "byte 7 is display column 5";
}

TEST(CellTextTest, EnhancementIsNotCopiedInMosaicMode) {
  // The triplet's display column 3 is byte 5, which holds B after the 0x11 mosaic code. It is
  // copied as a space all the same, like the A before it.
  const Packet x26 = TripletPacket(1, 26, 0, {Triplet(43, 0x04, 0), Triplet(3, 0x0F, 0x23), Triplet(63, 0x1F, 0)});
  const PageRecord page = MakePage({}, {{3, " " + Code(0x11) + "AB"}}, {x26});
  EXPECT_EQ(CellRangeText(page, {3, 3, 3, 5}, {}), u"   \r\n");
}

// Rows of a range: which give a line.
struct RowsCase {
  const char* name;
  HeaderFields header;
  std::vector<std::pair<int, std::string>> rows;
  CellRange range;
  std::vector<std::u16string> want;  // the first characters of each line
};

// Row 5's 0x0D makes it double height and hides row 6. A row that is itself hidden does not hide
// the row below it, and row 24 has no row below to hide. In HeaderFromItsText the header text
// starts at byte 10, and row 1 has nothing from byte 10 on, so its line is 32 spaces. A
// double-height header shows its 0x0D as an eighth space and hides row 1.
const RowsCase kRowsCases[] = {
    {"SuppressedHeaderGivesNoLine", {.c7 = true, .text = "HEADER"}, {{1, " ONE"}}, {0, 3, 1, 41}, {u"ONE"}},
    {"InhibitedDisplayLeavesTheHeader",
     {.c10 = true, .text = "HEADER"},
     {{1, " ONE"}, {2, " TWO"}},
     {0, 3, 2, 41},
     {Spaces(7) + u"HEADER"}},
    {"RowBelowDoubleHeightGivesNoLine",
     {},
     {{5, Code(0x0D) + "BIG"}, {6, " HIDDEN"}, {7, " SEVEN"}},
     {5, 3, 7, 41},
     {u"BIG", u"SEVEN"}},
    {"CoveredRowCoversNothing",
     {},
     {{5, Code(0x0D) + "BIG"}, {6, Code(0x0D) + "HIDDEN"}, {7, " SEVEN"}},
     {5, 3, 7, 41},
     {u"BIG", u"SEVEN"}},
    {"DoubleHeightOnTheLastRowKeepsIt", {}, {{24, Code(0x0D) + "END"}}, {24, 3, 24, 41}, {u"END"}},
    {"DoubleHeightAboveTheRangeCoversNothing", {}, {{5, Code(0x0D) + "BIG"}, {6, " SIX"}}, {6, 3, 6, 41}, {u"SIX"}},
    {"HeaderFromItsText", {.text = "HEADER"}, {{1, " ONE"}}, {0, 10, 1, 41}, {u"HEADER", Spaces(32)}},
    {"DoubleHeightHeaderCoversRowOne", {.text = "\x0D" "BIG"}, {{1, " ONE"}, {2, " TWO"}}, {0, 3, 2, 41},
     {Spaces(8) + u"BIG", u"TWO"}},
};

class CellTextRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(CellTextRowsTest, GivesTheLines) {
  const RowsCase& c = GetParam();
  const std::vector<std::u16string> lines = Lines(CellRangeText(MakePage(c.header, c.rows), c.range, {}));
  ASSERT_EQ(lines.size(), c.want.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "line " << i);
    // Every line, the header's included, is as wide as the range: LastColumn - FirstColumn + 1
    // characters.
    EXPECT_EQ(lines[i].size(), static_cast<size_t>(c.range.LastColumn - c.range.FirstColumn + 1));
    EXPECT_EQ(lines[i].substr(0, c.want[i].size()), c.want[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CellTextRowsTest, testing::ValuesIn(kRowsCases), CaseName());

TEST(CellTextTest, RangesTheRendererRefusesGiveNoText) {
  const PageRecord page = MakePage({.text = "HEADER"}, {{1, " ONE"}});
  // One bound is out in each range: column 1 before the first copied byte, row 25, column 42, and
  // then rows 5 before 4 and columns 10 before 9. Each gives an empty string, without even a CR
  // LF.
  for (const CellRange range : {CellRange{0, 1, 24, 41}, CellRange{0, 3, 25, 41}, CellRange{0, 3, 24, 42},
                                CellRange{5, 3, 4, 41}, CellRange{0, 10, 0, 9}}) {
    SCOPED_TRACE(testing::Message() << "rows " << int{range.FirstRow} << "-" << int{range.LastRow} << " columns "
                                    << int{range.FirstColumn} << "-" << int{range.LastColumn});
    EXPECT_TRUE(CellRangeText(page, range, {}).empty());
  }
}

// Each of the bytes 0xBC, 0xBD and 0xBE (one quarter, one half and three quarters in the ANSI set)
// becomes a dot and two digits, and neighbouring bytes stay where they were.
TEST(SpellOutFractionsTest, FractionBytesBecomeDecimals) {
  EXPECT_EQ(ttx::SpellOutFractions("1\xBD"), "1.50");
  EXPECT_EQ(ttx::SpellOutFractions("\xBC \xBE\xBD"), ".25 .75.50");
  EXPECT_EQ(ttx::SpellOutFractions(""), "");
}

TEST(SpellOutFractionsTest, EveryOtherByteStays) {
  // All 256 values are tried between two letters, byte 0 among them, since std::string holds it
  // like any other byte.
  for (int byte = 0; byte < 256; ++byte) {
    if (byte >= 0xBC && byte <= 0xBE) continue;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(ttx::SpellOutFractions("a" + one + "b"), "a" + one + "b") << "byte " << byte;
  }
}

}  // namespace
}  // namespace ttxtest
