// FastText links: the X/27/0 descriptors, the labels and rectangles cut from
// row 24, the index link, and the pages that carry no links.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "FastTextLinks.h"
#include "LinkCollection.h"
#include "PacketBuilder.h"
#include "PageRecord.h"

namespace ttx {
namespace {

using gen::PageLink;

// Even test geometry: columns 10 px wide and rows 20 px high, so row 24 starts at 480 px.
constexpr int32_t kColumnWidth = 10;
constexpr int32_t kRowHeight = 20;
constexpr int32_t kRow24Top = 24 * kRowHeight;

// Only columns inside kPageCells get a width; the rest stay 0.
std::array<int32_t, kPacketSize> EvenColumns() {
  std::array<int32_t, kPacketSize> widths{};
  for (int p = kPageCells.FirstColumn; p <= kPageCells.LastColumn; ++p) widths[static_cast<size_t>(p)] = kColumnWidth;
  return widths;
}

CellGrid EvenGrid() {
  CellGrid grid;
  grid.columnWidths = EvenColumns();
  grid.rowHeights.fill(kRowHeight);
  return grid;
}

// Decoded row 24: `text` from byte 3 on, spaces after it.
std::array<uint8_t, kPacketSize> RowText(const std::string& text) {
  // Bytes 0-2 stay blank, so the first colour code in `text` lands at byte 3, and text past the
  // row's end is dropped.
  std::array<uint8_t, kPacketSize> row;
  row.fill(0x20);
  for (size_t i = 0; i < text.size() && 3 + i < row.size(); ++i) row[3 + i] = static_cast<uint8_t>(text[i]);
  return row;
}

// Fills descriptors in order and leaves the rest value-initialised, so at most six pairs may be
// given.
std::array<PageLink, 6> Links(std::initializer_list<std::pair<int, int>> pages) {
  std::array<PageLink, 6> links{};
  size_t k = 0;
  for (const auto& [magazine, page] : pages) links[k++] = PageLink{magazine, page, gen::kNoSubcode};
  return links;
}

// A page of magazine 1 whose row 24 decodes to `text` and whose X/27/0
// packet carries `links`.
struct TestPage {
  PageRecord record;
  PageRecord decoded;
};

// The raw header and the X/27/0 packet go into `record`, and the decoded row 24 goes into
// `decoded`, at Display[23].
TestPage MakePage(const std::string& text, const std::array<PageLink, 6>& links, gen::ControlSet controls = 0) {
  TestPage page;
  ClearPageRecord(page.record);
  ClearPageRecord(page.decoded);
  const gen::Packet header = gen::HeaderPacket({1, 0x00, 0, controls, 0}, "");
  std::copy(header.begin(), header.end(), page.record.Header);
  const gen::Packet link = gen::LinkPacket(1, links);
  std::copy(link.begin(), link.end(), page.record.FastText[0]);
  const auto row = RowText(text);
  std::copy(row.begin(), row.end(), page.decoded.Display[23]);
  return page;
}

// Calls ParseFastText directly with no link factories, using the row-24 top and the even column
// widths.
std::unique_ptr<CLinkCollection> Parse(const std::string& text, const std::array<PageLink, 6>& links) {
  const TestPage page = MakePage(text, links);
  auto collection = std::make_unique<CLinkCollection>(std::vector<LinkFactory>{});
  collection->ParseFastText(page.decoded.Display[23], page.record.FastText[0], kRow24Top, EvenColumns(), kRowHeight);
  return collection;
}

// ---- labels, colours and rectangles ----

struct LabelCase {
  const char* name;
  std::string row;
  // How many of the six descriptors are filled, in order.
  int descriptors;
  std::vector<std::string> labels;  // labels as cut, trailing blanks included
  std::vector<int> colours;
};

class FastTextLabelTest : public testing::TestWithParam<LabelCase> {};

// The link count is the smaller of the labels cut and the descriptors given. FastText(j) must be
// the same object as At(j), so FastText links come first in the collection.
TEST_P(FastTextLabelTest, CutsRow24AtTheColourCodes) {
  const LabelCase& c = GetParam();
  const std::array<PageLink, 6> all =
      Links({{2, 0x00}, {3, 0x00}, {4, 0x00}, {5, 0x00}, {1, 0x99}, {1, 0x00}});
  std::array<PageLink, 6> links{};
  for (int k = 0; k < c.descriptors; ++k) links[static_cast<size_t>(k)] = all[static_cast<size_t>(k)];
  const auto parse = Parse(c.row, links);
  ASSERT_EQ(parse->FastTextCount(), c.labels.size());
  ASSERT_EQ(parse->Count(), c.labels.size());
  for (size_t j = 0; j < parse->FastTextCount(); ++j) {
    SCOPED_TRACE(j);
    const CLinkFastText& link = parse->FastText(j);
    EXPECT_EQ(&link, &parse->At(j));
    EXPECT_EQ(link.Label(), c.labels[j]);
    EXPECT_EQ(link.Colour(), c.colours[j]);
    EXPECT_EQ(link.Magazine(), all[j].magazine);
    EXPECT_EQ(link.Page(), all[j].page);
  }
}

// A label keeps its trailing blanks when it holds text: "Cyan" runs from byte 21 to the row's end
// at 41. A blank row, or blanks after a final colour code, comes out as an empty label.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastTextLabelTest,
    testing::Values(
        LabelCase{"FourColouredWords", "\x01Red\x02Green\x03Yellow\x06" "Cyan", 4,
                  {"Red", "Green", "Yellow", "Cyan" + std::string(17, ' ')}, {1, 2, 3, 6}},
        LabelCase{"TwoWordsTheSecondInItsOwnColour", "\x01News \x06Sport", 4,
                  {"News ", "Sport" + std::string(27, ' ')}, {1, 6}},
        LabelCase{"MoreLabelsThanLinks", "\x01One\x02Two\x03Three", 2, {"One", "Two"}, {1, 2}},
        LabelCase{"ABlankRowGivesOneEmptyLabel", "", 4, {""}, {1}},
        LabelCase{"ARowEndingInAColourCode", "\x01Red\x02", 4, {"Red", ""}, {1, 2}}),
    [](const testing::TestParamInfo<LabelCase>& param) { return std::string(param.param.name); });

// The rectangles skip the colour code. Since "News" at bytes 4-7 maps to x 10 to 50, byte 3 sits
// at x 0. The hit tests show the rectangle is half open: the left and top edges are inside, while
// the right edge at 110 and the bottom edge are not.
TEST(FastTextLinks, RectanglesRunFromTheLabelsFirstColumnToItsLastPrintable) {
  // Byte 3 is the red code, 4-7 "News", 8 the green code, 9-13 "Sport".
  const auto parse = Parse("\x01News\x02Sport", Links({{2, 0x00}, {3, 0x00}}));
  ASSERT_EQ(parse->Count(), 2u);
  EXPECT_EQ(parse->At(0).Rect(), (PixelRect{10, kRow24Top, 50, kRow24Top + kRowHeight}));
  EXPECT_EQ(parse->At(1).Rect(), (PixelRect{60, kRow24Top, 110, kRow24Top + kRowHeight}));
  EXPECT_TRUE(parse->At(1).HitTest(60, kRow24Top));
  EXPECT_FALSE(parse->At(1).HitTest(110, kRow24Top));
  EXPECT_FALSE(parse->At(1).HitTest(60, kRow24Top + kRowHeight));
  EXPECT_FALSE(parse->At(1).HitTest(59, kRow24Top));
}

TEST(FastTextLinks, OneCharacterLabelsCoverTheirCharacterAndBlankOnesNothing) {
  // Byte 3 red, 4 "A", 5 green, 6 "B", 7 yellow and blanks to the end.
  const auto parse = Parse("\x01" "A\x02" "B\x03", Links({{2, 0x00}, {3, 0x00}, {4, 0x00}}));
  ASSERT_EQ(parse->Count(), 3u);
  EXPECT_EQ(parse->At(0).Rect(), (PixelRect{10, kRow24Top, 20, kRow24Top + kRowHeight}));
  EXPECT_EQ(parse->At(1).Rect(), (PixelRect{30, kRow24Top, 40, kRow24Top + kRowHeight}));
  // The blank third label gets a zero-width rectangle at 390, so no point can hit it.
  EXPECT_EQ(parse->At(2).Rect(), (PixelRect{390, kRow24Top, 390, kRow24Top + kRowHeight}));
}

// ---- descriptors and the index link ----

TEST(FastTextLinks, LinksTakeTheDescriptorsByPositionSoAGapLeavesAnInertLink) {
  // Descriptors 0 and 2 only: two links, the second from empty descriptor 1.
  std::array<PageLink, 6> links{};
  // With two labels, only descriptors 0 and 1 are used. Descriptor 1 is empty, so the second link
  // has no magazine and descriptor 2 is never read.
  links[0] = {2, 0x34, gen::kNoSubcode};
  links[2] = {3, 0x45, gen::kNoSubcode};
  const auto parse = Parse("\x01" "A\x02" "B", links);
  ASSERT_EQ(parse->FastTextCount(), 2u);
  EXPECT_EQ(parse->FastText(0).Page(), 0x34);
  EXPECT_EQ(parse->FastText(1).Magazine(), kNoPart);
}

struct DescriptorCase {
  const char* name;
  PageLink link;
  PageAddress expected;
};

class LinkDescriptorTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(LinkDescriptorTest, DecodesPageSubPageAndMagazine) {
  std::array<PageLink, 6> links{};
  // Each case fills only descriptor 5, in a packet of magazine 3.
  links[5] = GetParam().link;
  const gen::Packet packet = gen::LinkPacket(3, links);
  EXPECT_EQ(DecodeLinkDescriptors(packet.data())[5], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDescriptorTest,
    testing::Values(DescriptorCase{"AnySubPageIsSubPage0", {3, 0x21, 0x3F7F}, {kCurrentStation, 3, 0x21, 0, {}}},
                    DescriptorCase{"SubcodeBitsGiveTheSubPage", {3, 0x21, 0x0012}, {kCurrentStation, 3, 0x21, 0x12, {}}},
                    DescriptorCase{"OtherMagazine", {6, 0x05, 0x3F7F}, {kCurrentStation, 6, 0x05, 0, {}}},
                    DescriptorCase{"Magazine8", {0, 0x99, 0x3F7F}, {kCurrentStation, 0, 0x99, 0, {}}},
                    DescriptorCase{"Empty", {0, 0xFF, 0x3F7F}, PageAddress{}}),
    [](const testing::TestParamInfo<DescriptorCase>& param) { return std::string(param.param.name); });

// Changing one digit's byte may corrupt only that digit: page 23 reads as 20.
TEST(FastTextLinks, UncorrectableBytesReadAsZero) {
  std::array<PageLink, 6> links{};
  links[0] = {1, 0x23, gen::kNoSubcode};
  gen::Packet packet = gen::LinkPacket(1, links);
  uint8_t uncorrectable = 0;
  while (coding::kHamming84[uncorrectable] >= 0) ++uncorrectable;
  packet[3] = uncorrectable;  // the units digit
  EXPECT_EQ(DecodeLinkDescriptors(packet.data())[0].Page, 0x20);
}

// ---- the collection over renders ----

TEST(FastTextLinks, ARenderRebuildsTheLinksAndKeepsTheIndexAcrossPagesWithoutFastText) {
  CLinkCollection links({});
  // Only two labels, so only two links. The index link comes from descriptor 5, here page 199.
  TestPage first = MakePage("\x01News\x02Sport", Links({{2, 0x00}, {3, 0x00}, {4, 0x00}, {5, 0x00}, {1, 0x01}, {1, 0x99}}));
  links.Scan(first.record, first.decoded, kPageCells, EvenGrid());
  ASSERT_EQ(links.Count(), 2u);
  // x 15 falls in "News" (10 to 50) and x 65 in "Sport" (60 to 110). One pixel above row 24 hits
  // nothing.
  EXPECT_EQ(links.HitTest(15, kRow24Top + 5), 0);
  EXPECT_EQ(links.HitTest(65, kRow24Top + 5), 1);
  EXPECT_EQ(links.HitTest(15, kRow24Top - 1), -1);
  ASSERT_TRUE(links.HasIndexLink());
  EXPECT_EQ(links.GetIndexLink(), (PageAddress{kCurrentStation, 1, 0x99, 0, {}}));

  TestPage plain = MakePage("\x01News", {});
  // With the X/27/0 slot cleared, the page carries no link packet. The links are gone, but the
  // previous index link is kept.
  std::fill(std::begin(plain.record.FastText[0]), std::end(plain.record.FastText[0]), uint8_t{0});
  links.Scan(plain.record, plain.decoded, kPageCells, EvenGrid());
  EXPECT_EQ(links.Count(), 0u);
  EXPECT_EQ(links.GetIndexLink().Page, 0x99);
}

TEST(FastTextLinks, NewsflashAndSubtitlePagesCarryNoLinks) {
  // The row 4 text would give a page-number link and a web link to the text detectors. Neither
  // these nor FastText links may appear when C5 or C6 is set.
  for (Control control : {Control::C5, Control::C6}) {
    SCOPED_TRACE(static_cast<int>(control));
    CLinkCollection links(AllTextDetectors());
    TestPage page = MakePage("\x01News\x02Sport", Links({{2, 0x00}, {3, 0x00}}), gen::ControlBit(control));
    const char text[] = "See 100 or www.example.com";
    std::copy(text, text + sizeof text - 1, page.decoded.Display[4] + 3);
    links.Scan(page.record, page.decoded, kPageCells, EvenGrid());
    EXPECT_EQ(links.Count(), 0u);
    EXPECT_FALSE(links.HasIndexLink());
  }
}

TEST(FastTextLinks, ARenderWithoutRow24ScansNoLinks) {
  CLinkCollection links({});
  const TestPage page = MakePage("\x01News\x02Sport", Links({{2, 0x00}, {3, 0x00}}));
  // kHeaderCells leaves row 24 out of the render, so Scan finds no FastText links even though the
  // page has them.
  links.Scan(page.record, page.decoded, kHeaderCells, EvenGrid());
  EXPECT_EQ(links.Count(), 0u);
}

}  // namespace
}  // namespace ttx
