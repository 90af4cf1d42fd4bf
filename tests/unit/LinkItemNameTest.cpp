// Live-link item names: written and read back, names of any length and
// characters from other applications, and the item of a display name.
#include <gtest/gtest.h>

#include <string>

#include "LinkItemName.h"

namespace ttx {

// gtest prints a failing LinkTarget through this overload, which it finds because it sits in the
// type's own namespace. Each field is widened with int{} so that a character-sized field prints as
// a number and not as a character.
void PrintTo(const LinkTarget& t, std::ostream* os) {
  *os << "{" << t.Channel << ", " << int{t.Magazine} << ", " << int{t.Page} << ", " << int{t.SubPage} << ", rows "
      << int{t.Cells.FirstRow} << "-" << int{t.Cells.LastRow} << ", positions " << int{t.Cells.FirstColumn} << "-"
      << int{t.Cells.LastColumn} << "}";
}

namespace {

// Each wide character becomes one char, so the comparison still goes character by character. The
// strings compared here are digits, and EXPECT_EQ can show them readably when a check fails.
std::string Narrow(std::wstring_view text) { return {text.begin(), text.end()}; }

struct RoundTripCase {
  const char* name;
  LinkTarget target;
  const wchar_t* itemName;
};

class LinkItemNameRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Each case is checked both ways: formatting must give exactly the expected text, and parsing that
// text must give the same target back.
TEST_P(LinkItemNameRoundTrip, FormatsAndParses) {
  const RoundTripCase& c = GetParam();
  EXPECT_EQ(Narrow(FormatLinkItemName(c.target)), Narrow(c.itemName));
  EXPECT_EQ(ParseLinkItemName(c.itemName), c.target);
}

// A name is eight decimal groups of three digits: channel, magazine, page, subpage, then the four
// cell bounds. The cell groups are not in initializer order: {5, 3, 9, 41} is written 005 009 003
// 041. Page 0x99 is written as its value, 153, and kFollowNewestSubPage comes out as 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkItemNameRoundTrip,
    testing::Values(
        RoundTripCase{"WholePage100Following", {0, 1, 0x00, kFollowNewestSubPage, {0, 3, 24, 41}},
                      L"000001000255000024003041"},
        RoundTripCase{"Rows5To9", {0, 1, 0x00, kFollowNewestSubPage, {5, 3, 9, 41}}, L"000001000255005009003041"},
        RoundTripCase{"Page899Sub2Station12", {12, 0, 0x99, 2, {1, 10, 3, 20}}, L"012000153002001003010020"},
        RoundTripCase{"LargestFields", {999, 255, 255, 254, {24, 41, 24, 41}}, L"999255255254024024041041"}),
    [](const testing::TestParamInfo<RoundTripCase>& param) { return std::string(param.param.name); });

// Names that no viewer wrote: every one parses without reading past its
// end.
struct ParseCase {
  const char* name;
  std::wstring itemName;
  LinkTarget target;
};

class LinkItemNameParse : public testing::TestWithParam<ParseCase> {};

// The parser is handed a view of exactly the name's characters, so anything it reads must come
// from those characters alone.
TEST_P(LinkItemNameParse, ReadsGroupsOfThree) {
  const ParseCase& c = GetParam();
  // A copy of exactly the name's length: a read past it shows under the
  // address sanitizer.
  const std::wstring exact(c.itemName);
  EXPECT_EQ(ParseLinkItemName(std::wstring_view(exact.data(), exact.size())), c.target);
}

// Traced: "00000110" splits into 000, 001 and 10, so a cut final group still counts as page 10.
// "0x1", "abc" and "2y3" give 0, 0 and 2 because reading a group stops at its first non-digit.
// Signs and a leading space are not skipped, so every group there reads 0. Values above 255 in
// byte fields wrap: 300 becomes 44 and 999 becomes 231. Groups after the eighth are ignored, and
// non-ASCII characters count as non-digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkItemNameParse,
    testing::Values(
        ParseCase{"Empty", L"", {0, 0, 0, 0, {0, 0, 0, 0}}},
        ParseCase{"OneGroup", L"007", {7, 0, 0, 0, {0, 0, 0, 0}}},
        ParseCase{"CutInAGroup", L"00000110", {0, 1, 10, 0, {0, 0, 0, 0}}},
        ParseCase{"LettersStopAGroup", L"0x1abc2y3", {0, 0, 2, 0, {0, 0, 0, 0}}},
        ParseCase{"SignsAndSpaces", L"-12 34+56", {0, 0, 0, 0, {0, 0, 0, 0}}},
        ParseCase{"RowsAndPositionsOffThePage", L"000001000000030099200999", {0, 1, 0, 0, {30, 200, 99, 231}}},
        ParseCase{"ByteFieldsCut", L"000300999000000000000000", {0, 44, 231, 0, {0, 0, 0, 0}}},
        ParseCase{"LongTail", L"000001000255005009003041" + std::wstring(5000, L'7'),
                  {0, 1, 0, kFollowNewestSubPage, {5, 3, 9, 41}}},
        ParseCase{"NonAscii", L"\u00bd\u4e00\u00e9001", {0, 1, 0, 0, {0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

struct DisplayNameCase {
  const char* name;
  std::wstring displayName;
  std::wstring item;
  size_t eaten;
};

class DisplayNameItemTest : public testing::TestWithParam<DisplayNameCase> {};

// The exact-length copy makes any read past the display name show up. eaten is how many characters
// were consumed, so the caller can continue after them.
TEST_P(DisplayNameItemTest, TakesOneItem) {
  const DisplayNameCase& c = GetParam();
  const std::wstring exact(c.displayName);
  const DisplayNameItem taken = TakeDisplayNameItem(std::wstring_view(exact.data(), exact.size()));
  EXPECT_EQ(Narrow(taken.item), Narrow(c.item));
  EXPECT_EQ(taken.eaten, c.eaten);
}

const std::wstring kLongItem(300, L'1');

// Leading delimiters (! / : [ \) are skipped and count in eaten. The item then runs up to the next
// delimiter, which is left unconsumed: "\123!456" eats 4. At most kMaxLinkItemChars characters are
// taken, so "!" plus 300 ones eats kMaxLinkItemChars + 1 and leaves the rest of the run unread.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayNameItemTest,
    testing::Values(
        DisplayNameCase{"Empty", L"", L"", 0},
        DisplayNameCase{"PlainItem", L"000001000255005009003041", L"000001000255005009003041", 24},
        DisplayNameCase{"LeadingDelimiters", L"!/:[\\123", L"123", 8},
        DisplayNameCase{"StopsAtNextDelimiter", L"\\123!456", L"123", 4},
        DisplayNameCase{"OnlyDelimiters", L"!!!", L"", 3},
        DisplayNameCase{"Longest", std::wstring(kMaxLinkItemChars, L'9'), std::wstring(kMaxLinkItemChars, L'9'),
                        kMaxLinkItemChars},
        DisplayNameCase{"LongerThanAllowed", L"!" + kLongItem, kLongItem.substr(0, kMaxLinkItemChars),
                        kMaxLinkItemChars + 1}),
    [](const testing::TestParamInfo<DisplayNameCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ttx
