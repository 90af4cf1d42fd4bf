// The page window's portable rules: address and selection packing, the
// history list, subpage arrival and the page-number field.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "PageAddress.h"
#include "PageHistory.h"
#include "PageWindowRules.h"

namespace ttx {

// gtest finds this PrintTo by argument lookup in namespace ttx and uses it in failure messages;
// int{} keeps the uint8_t fields from printing as characters, and the page is shown in hex.
void PrintTo(const PageAddress& address, std::ostream* os) {
  *os << "{" << address.Channel << ", " << int{address.Magazine} << ", 0x" << std::hex
      << int{address.Page} << std::dec << ", " << int{address.SubPage} << ", \"" << address.FileName
      << "\"}";
}

namespace {

// Addresses default to the current station and an empty file name.
PageAddress Page(uint8_t magazine, uint8_t page, uint8_t subPage = 0, int16_t channel = kCurrentStation) {
  return {channel, magazine, page, subPage, {}};
}

// ---- packed addresses ----

struct PackCase {
  const char* name;
  PageAddress address;
  uint32_t packed;
};

class PackedPageAddressTest : public testing::TestWithParam<PackCase> {};

// Each case must round-trip both ways, so packing loses nothing for these addresses.
TEST_P(PackedPageAddressTest, PacksAndUnpacks) {
  const PackCase& c = GetParam();
  EXPECT_EQ(PackPageAddress(c.address), c.packed);
  EXPECT_EQ(UnpackPageAddress(c.packed), c.address);
}

// Bytes from high to low are subpage, page, magazine and station. The current station packs as
// 0xFF, so page 100 gives 0x000001FF, and subpage 3, page 0x99, magazine 0 on station 2 gives
// 0x03990002. An empty PageAddress packs as all ones and unpacks back to itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedPageAddressTest,
    testing::Values(PackCase{"Page100CurrentStation", Page(1, 0x00), 0x000001FFu},
                    PackCase{"Magazine8Page899Sub3Station2", Page(0, 0x99, 3, 2), 0x03990002u},
                    PackCase{"Station254", Page(7, 0x12, 0, 254), 0x001207FEu},
                    PackCase{"Nothing", PageAddress{}, 0xFFFFFFFFu}),
    [](const testing::TestParamInfo<PackCase>& param) { return std::string(param.param.name); });

// Every channel outside 0 to 254, 255 included, packs to the station byte 0xFF, so once packed it
// cannot be told apart from the current station.
TEST(PackedPageAddress, ChannelsOutsideOneByteTravelAsTheCurrentStation) {
  for (int16_t channel : {int16_t{255}, int16_t{256}, int16_t{-2}, int16_t{0x7FFF}}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(PackPageAddress(Page(1, 0x00, 0, channel)) & 0xFF, 0xFFu);
  }
}

// ---- packed selections ----

struct SelectionCase {
  const char* name;
  uint32_t packed;
  bool valid;
  PageSelection selection;
};

class PackedSelectionTest : public testing::TestWithParam<SelectionCase> {};

// The low 16 bits hold the start as row * 42 + column, and the high 16 bits hold the length; 45
// with length 5 is row 1, columns 3 to 3 + 5 - 1 = 7. A selection is rejected when its length is
// 0, when it runs past column 41, or when it starts beyond row 24.
TEST_P(PackedSelectionTest, Unpacks) {
  const SelectionCase& c = GetParam();
  const auto selection = UnpackSelection(c.packed);
  ASSERT_EQ(selection.has_value(), c.valid) << "packed 0x" << std::hex << c.packed;
  if (!c.valid) return;
  EXPECT_EQ(selection->Row, c.selection.Row);
  EXPECT_EQ(selection->First, c.selection.First);
  EXPECT_EQ(selection->Last, c.selection.Last);
  // Repacking the parsed selection must give the same number.
  EXPECT_EQ(PackSelection(*selection), c.packed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackedSelectionTest,
    testing::Values(SelectionCase{"Row1Position3Length5", 45u | 5u << 16, true, {1, 3, 7}},
                    SelectionCase{"WholeLastRow", (24u * 42) | 42u << 16, true, {24, 0, 41}},
                    SelectionCase{"LastByteOfRow24", (24u * 42 + 41) | 1u << 16, true, {24, 41, 41}},
                    SelectionCase{"None", 0u, false, {}},
                    SelectionCase{"ZeroLength", 45u, false, {}},
                    SelectionCase{"RunsPastTheRow", (24u * 42 + 41) | 2u << 16, false, {}},
                    SelectionCase{"Row25", (25u * 42) | 1u << 16, false, {}},
                    SelectionCase{"LargestStart", 0xFFFFu | 1u << 16, false, {}},
                    SelectionCase{"LargestLength", 0xFFFF0000u, false, {}}),
    [](const testing::TestParamInfo<SelectionCase>& param) { return std::string(param.param.name); });

// ---- history ----

TEST(PageHistory, StartsEmptyAndMovingAnEmptyListGivesNothing) {
  // An empty history reports position -1, and moves on it return nothing and leave it at -1.
  PageHistory history;
  EXPECT_TRUE(history.Empty());
  EXPECT_EQ(history.Position(), -1);
  EXPECT_FALSE(history.Move(-1).has_value());
  EXPECT_FALSE(history.Move(1).has_value());
  EXPECT_EQ(history.Position(), -1);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
}

TEST(PageHistory, AppendsAtTheEndAndGoingBackThenToANewPageKeepsTheLaterEntries) {
  PageHistory history;
  // The first Add has no shown page, so only the target is stored.
  history.Add(PageAddress{}, Page(1, 0x00));
  history.Add(Page(1, 0x00), Page(1, 0x01));
  history.Add(Page(1, 0x01), Page(1, 0x02));
  EXPECT_EQ(history.Position(), 2);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());

  // Move returns the entry it lands on; from position 2, -2 reaches entry 0.
  EXPECT_EQ(history.Move(-2), Page(1, 0x00));
  EXPECT_TRUE(history.CanGoForward());
  // On screen: 100.  Going to 300 appends 100 (so Back returns to it), then 300.
  history.Add(Page(1, 0x00), Page(3, 0x00));
  const std::vector<PageAddress> expected{Page(1, 0x00), Page(1, 0x01), Page(1, 0x02), Page(1, 0x00),
                                          Page(3, 0x00)};
  // The earlier 101 and 102 stay. The shown 100 and then 300 are added after 102, and the position
  // moves to the last entry.
  EXPECT_EQ(history.Entries(), expected);
  EXPECT_EQ(history.Position(), 4);
  EXPECT_EQ(history.Move(-1), Page(1, 0x00));
}

// Offsets clamp at both ends, LONG_MIN and LONG_MAX included without overflow, and each move, 0
// included, returns the entry at the new position.
TEST(PageHistory, MovesClampToTheList) {
  PageHistory history;
  history.Add(PageAddress{}, Page(1, 0x00));
  history.Add(Page(1, 0x00), Page(1, 0x01));
  history.Add(Page(1, 0x01), Page(1, 0x02));
  struct Step {
    long offset;
    long position;
  };
  for (const Step step : {Step{-5, 0}, Step{1, 1}, Step{99, 2}, Step{0, 2}, Step{-1, 1},
                          Step{LONG_MIN, 0}, Step{LONG_MAX, 2}}) {
    SCOPED_TRACE(step.offset);
    const auto entry = history.Move(step.offset);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(history.Position(), step.position);
    EXPECT_EQ(*entry, history.Entries()[static_cast<size_t>(step.position)]);
  }
}

// 37 entries, pages 0x00 to 0x24, put the position at 36, and -12 moves it to 24. Before lists
// entries 23 down to 14 and After lists 25 up to 34, each cut at kMenuEntries.
TEST(PageHistory, MenusListTenNearestFirst) {
  PageHistory history;
  PageAddress shown;
  for (uint8_t page = 0; page < 0x25; ++page) {
    history.Add(shown, Page(1, page));
    shown = Page(1, page);
  }
  history.Move(-12);  // position 24 of 0..36
  ASSERT_EQ(history.Position(), 24);
  const auto before = history.Before();
  const auto after = history.After();
  ASSERT_EQ(before.size(), PageHistory::kMenuEntries);
  ASSERT_EQ(after.size(), PageHistory::kMenuEntries);
  for (size_t k = 0; k < PageHistory::kMenuEntries; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(before[k], history.Entries()[23 - k]);
    EXPECT_EQ(after[k], history.Entries()[25 + k]);
  }
  // At position 0 nothing lies before; after Clear nothing lies after.
  history.Move(-100);
  EXPECT_TRUE(history.Before().empty());
  history.Clear();
  EXPECT_TRUE(history.Empty());
  EXPECT_EQ(history.Position(), -1);
  EXPECT_TRUE(history.After().empty());
}

// ---- subpage arrival ----

struct ArrivalCase {
  const char* name;
  SubPageArrivalState state;
  uint8_t arrived;
  SubPageArrivalAction action;
};

// A live page with the given subpage on screen; a default SubPageArrivalState is what the
// missing-page cases below use.
SubPageArrivalState Live(uint8_t shown) {
  SubPageArrivalState state;
  state.livePageShown = true;
  state.shownSubPage = shown;
  return state;
}

// Applies one change to a copy and returns it, so With calls can be nested to build a state.
template <typename Change>
SubPageArrivalState With(SubPageArrivalState state, Change change) {
  change(state);
  return state;
}

class SubPageArrivalTest : public testing::TestWithParam<ArrivalCase> {};

TEST_P(SubPageArrivalTest, Decides) {
  const ArrivalCase& c = GetParam();
  EXPECT_EQ(DecideSubPageArrival(c.state, c.arrived), c.action);
}

using enum SubPageArrivalAction;
const auto kAuto = [](SubPageArrivalState& s) { s.autoSubPages = true; };

// A selected keyboard link, an existing selection, a held left button or the mouse over a link
// each give Ignore, the left button even without a live page. Auto mode jumps to a new subpage,
// but refreshes when that subpage is the one shown or while the user navigates; full screen jumps
// without auto. With a missing page, arrived 3 is shown and arrived 0 refreshes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubPageArrivalTest,
    testing::Values(
        ArrivalCase{"ManualRefreshesTheShownSubPage", Live(0), 2, Refresh},
        ArrivalCase{"ManualWithKeyboardLinkIgnores",
                    With(Live(0), [](auto& s) { s.keyboardLinkSelected = true; }), 2, Ignore},
        ArrivalCase{"AutoJumpsToTheNewSubPage", With(Live(0), kAuto), 2, ShowArrived},
        ArrivalCase{"AutoSameSubPageRefreshes", With(Live(2), kAuto), 2, Refresh},
        ArrivalCase{"AutoWhileUserNavigatingRefreshes",
                    With(With(Live(0), kAuto), [](auto& s) { s.userNavigating = true; }), 2, Refresh},
        ArrivalCase{"FullScreenJumps", With(Live(0), [](auto& s) { s.fullScreen = true; }), 1, ShowArrived},
        ArrivalCase{"MissingPageShowsWhatArrived", SubPageArrivalState{}, 3, ShowArrived},
        ArrivalCase{"MissingPageSameIndexRefreshes", SubPageArrivalState{}, 0, Refresh},
        ArrivalCase{"SelectionIgnores", With(With(Live(0), kAuto), [](auto& s) { s.selectionExists = true; }),
                    2, Ignore},
        ArrivalCase{"LeftButtonIgnores", With(SubPageArrivalState{}, [](auto& s) { s.leftButtonDown = true; }),
                    2, Ignore},
        ArrivalCase{"MouseOverLinkIgnores", With(Live(0), [](auto& s) { s.mouseOverLink = true; }), 0,
                    Ignore}),
    [](const testing::TestParamInfo<ArrivalCase>& param) { return std::string(param.param.name); });

// ---- page-number field ----

TEST(PageNumberField, ShowsTheAddressOrTheTypedDigits) {
  struct Case {
    PageAddress address;
    std::string digits;
    bool missing;
    PageNumberField::Form form;
    int magazine;
    int page;
    std::string shownDigits;
    bool highlighted;
  };
  using Form = PageNumberField::Form;
  // Magazine 0 shows as 8, and a missing page highlights the address. Typed digits always
  // highlight: one digit gives OneDigit, and two or more give TwoDigits with only the first two
  // kept. magazine and page are checked only in Address form, so their values in the digit rows
  // are unused.
  const Case cases[] = {
      {Page(1, 0x00), "", false, Form::Address, 1, 0x00, "", false},
      {Page(0, 0x99), "", false, Form::Address, 8, 0x99, "", false},
      {Page(4, 0x50), "", true, Form::Address, 4, 0x50, "", true},
      {Page(1, 0x00), "3", false, Form::OneDigit, 8, 0, "3", true},
      {Page(1, 0x00), "34", false, Form::TwoDigits, 8, 0, "34", true},
      {Page(1, 0x00), "345", false, Form::TwoDigits, 8, 0, "34", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "digits \"" << c.digits << "\" page 0x" << std::hex << int{c.address.Page});
    const PageNumberField field = MakePageNumberField(c.address, c.digits, c.missing);
    EXPECT_EQ(field.form, c.form);
    EXPECT_EQ(field.highlighted, c.highlighted);
    EXPECT_EQ(field.digits, c.shownDigits);
    if (c.form == Form::Address) {
      EXPECT_EQ(field.magazine, c.magazine);
      EXPECT_EQ(field.page, c.page);
    }
  }
}

// ---- places drawn over the page image ----

TEST(PageWindowGeometry, FieldAndClockFollowTheGrid) {
  struct Case {
    int32_t width, height;
    PixelRect field, clock;
  };
  // Field and clock keep the base row height of 20 even when the height leaves spare pixels. The
  // clock runs to the full width and starts at 32 cell widths plus the spare pixels that fall in
  // the first 32 columns: 320 + 5 = 325, and 320 + 32 = 352 when 38 are spare. A size below 39 x
  // 25 gives empty rectangles.
  const Case cases[] = {
      // 39 x 25 cells of 10 x 20: the clock starts at column 32.
      {390, 500, {0, 0, 40, 20}, {320, 0, 390, 20}},
      // 5 extra pixels: the first five columns are 11 wide.
      {395, 510, {0, 0, 40, 20}, {325, 0, 395, 20}},
      // 38 extra pixels: only 32 of them lie before the clock.
      {428, 524, {0, 0, 40, 20}, {352, 0, 428, 20}},
      {39, 25, {0, 0, 4, 1}, {32, 0, 39, 1}},
      {38, 500, {}, {}},
      {390, 24, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const PixelRect field = PageNumberFieldRect(c.width, c.height);
    const PixelRect clock = LiveClockRect(c.width, c.height);
    EXPECT_EQ(std::tie(field.left, field.top, field.right, field.bottom),
              std::tie(c.field.left, c.field.top, c.field.right, c.field.bottom));
    EXPECT_EQ(std::tie(clock.left, clock.top, clock.right, clock.bottom),
              std::tie(c.clock.left, c.clock.top, c.clock.right, c.clock.bottom));
  }
}

}  // namespace
}  // namespace ttx
