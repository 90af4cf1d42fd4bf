// The search dialog's rules: which found pages are listed, and a match
// packed as the selection the page window shows.
#include <gtest/gtest.h>

#include <climits>

#include "PageAddress.h"
#include "SearchResults.h"

namespace ttx {
namespace {

// All 256 page numbers: a page is listed only when both hex digits are 0 to 9, so 0x99 is listed
// but 0xA5 and 0x3A are not.
TEST(SearchResults, OnlyPagesWithTwoDecimalDigitsAreListed) {
  for (int page = 0; page < 256; ++page) {
    SCOPED_TRACE(testing::Message() << "page 0x" << std::hex << page);
    const bool decimal = page / 16 <= 9 && page % 16 <= 9;
    EXPECT_EQ(IsListedSearchPage(static_cast<uint8_t>(page)), decimal);
  }
  EXPECT_TRUE(IsListedSearchPage(0x99));
  EXPECT_FALSE(IsListedSearchPage(0xA5));
  EXPECT_FALSE(IsListedSearchPage(0x3A));
}

// A position and length with the packed value expected for them.
struct FoundTextCase {
  const char* name;
  int position;
  int length;
  uint32_t packed;
};

class PackFoundTextTest : public testing::TestWithParam<FoundTextCase> {};

TEST_P(PackFoundTextTest, PacksPositionAndLengthOrNothing) {
  const FoundTextCase& c = GetParam();
  EXPECT_EQ(PackFoundText(c.position, c.length), c.packed);
}

// The length goes in the upper 16 bits and the position in the lower, so (130, 4) packs to
// 0x00040082. A negative field, or one above 0xFFFF, packs to 0.
const FoundTextCase kFoundTextCases[] = {
    {"Row3Byte4", 130, 4, 4u << 16 | 130u},
    {"Header", 0, 1, 1u << 16},
    {"LargestFields", 0xFFFF, 0xFFFF, 0xFFFFFFFFu},
    {"NegativePosition", -1, 4, 0},
    {"NegativeLength", 130, -4, 0},
    {"PositionTooLarge", 0x10000, 4, 0},
    {"LengthTooLarge", 130, 0x10000, 0},
    {"Extremes", INT_MIN, INT_MAX, 0},
};

INSTANTIATE_TEST_SUITE_P(Matches, PackFoundTextTest, testing::ValuesIn(kFoundTextCases),
                         [](const testing::TestParamInfo<FoundTextCase>& c) { return c.param.name; });

// Position 130 is row 3, byte 4, and a length of 4 makes the last selected byte 4 + 4 - 1 = 7.
TEST(SearchResults, AMatchOnRow3SelectsBytes4To7) {
  const std::optional<PageSelection> selection = UnpackSelection(PackFoundText(130, 4));
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->Row, 3);
  EXPECT_EQ(selection->First, 4);
  EXPECT_EQ(selection->Last, 7);
}

}  // namespace
}  // namespace ttx
