// The cache tree through the engine: where subpages are filed, how rotations
// are pruned, how a new transmission replaces or merges into the cached copy,
// the subpage search of GetTeletextPage, and deleting a station's cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// The text a transmission of subcode `subcode` carries on row 1.
std::string TextOf(int subcode) { return "SUBCODE " + std::to_string(subcode); }

// ---- Subpage slots and rotations ------------------------------------------------

struct RotationCase {
  const char* name;
  std::vector<int> subcodes;  // in transmission order
  int slots;                  // GetNumSubPages afterwards
  std::vector<int> present;   // subpage indices that are retrievable
};

class Rotation : public EngineTest, public testing::WithParamInterface<RotationCase> {};

// Each subcode in the case is transmitted in order, and then every one of the 256 subpage indices
// is probed. Empty slots inside the count and indices past the end must both miss.
TEST_P(Rotation, SlotsFollowTheLatestCycle) {
  const RotationCase& c = GetParam();
  // Each transmission is told apart by its row 1; the latest per index wins.
  std::vector<int> latest(256, -1);
  for (int subcode : c.subcodes) {
    // Each transmission writes its own subcode into row 1, so a retrieved page shows which
    // transmission filled its slot.
    Transmit({.magazine = 2, .page = 0x50, .subcode = subcode}, {{1, TextOf(subcode)}});
  }
  for (int subcode : c.subcodes) {
    // The index is worked out from a header built the same way, so the expected slot follows the
    // engine's own subcode decoding. When a subcode repeats, the later write wins, matching the
    // later transmission in the cache.
    latest[HeaderSubPageIndex(Header({.subcode = subcode}).data())] = subcode;
  }

  // The count includes slots that were never filled. For {1, 5} the count is 5, but only indices 0
  // and 4 hold pages.
  EXPECT_EQ(NumSubPages(2, 0x50), c.slots);
  for (int index = 0; index < 256; ++index) {
    SCOPED_TRACE(testing::Message() << "index " << index);
    const auto page = Retrieve(2, 0x50, index);
    const bool present = std::find(c.present.begin(), c.present.end(), index) != c.present.end();
    ASSERT_EQ(page.has_value(), present);
    if (page) {
      // Display[0] holds row 1, the row that carries the subcode text.
      EXPECT_EQ(RowText(page->Display[0]), Padded(TextOf(latest[index])));
    }
  }
}

// Pruning happens only when a cycle restarts. 1..5 then 1..3 keeps 5 slots, but a further 1 cuts
// the count to 3, the highest slot of the cycle just finished. The index ignores S3 and S4, and S1
// is taken as a digit beyond nine: 0x001A gives 1*10+10 = 20, which is slot 19, and 0x007F gives
// 85, which is slot 84.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Rotation,
    testing::Values(
        RotationCase{"Cycle_1_2_3_1", {1, 2, 3, 1}, 3, {0, 1, 2}},
        RotationCase{"Cycles_1to5_1to3_1", {1, 2, 3, 4, 5, 1, 2, 3, 1}, 3, {0, 1, 2}},
        RotationCase{"Cycles_1to5_1to3", {1, 2, 3, 4, 5, 1, 2, 3}, 5, {0, 1, 2, 3, 4}},
        RotationCase{"JoinedMidCycle", {3, 4, 1, 2}, 4, {0, 1, 2, 3}},
        RotationCase{"GapStaysEmpty", {1, 5}, 5, {0, 4}},
        RotationCase{"Subcode0000", {0x0000}, 1, {0}},
        RotationCase{"Subcode0001", {0x0001}, 1, {0}},
        RotationCase{"Subcodes0000And0001ShareIndex0", {0x0000, 0x0001}, 1, {0}},
        RotationCase{"Subcode3F7F", {0x3F7F}, 1, {0}},
        RotationCase{"S3AndS4Ignored", {0x2135}, 35, {34}},
        RotationCase{"S1AboveNine", {0x001A}, 20, {19}},
        RotationCase{"HighestNumber85", {0x007F}, 85, {84}}),
    CaseName());

// The first transmission is filed under station 0 and the second under station 1. Switching back
// to 0 must not mix the two.
TEST_F(EngineTest, PagesAreKeptPerStation) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "STATION ZERO"}});
  engine.SetCurrentStation(1);
  Transmit({.magazine = 1, .page = 0x00}, {{1, "STATION ONE"}});
  engine.SetCurrentStation(0);

  // The fourth argument names the station to read, whatever the current station is.
  const auto zero = Retrieve(1, 0x00, 0, 0);
  const auto one = Retrieve(1, 0x00, 0, 1);
  ASSERT_TRUE(zero && one);
  EXPECT_EQ(RowText(zero->Display[0]), Padded("STATION ZERO"));
  EXPECT_EQ(RowText(one->Display[0]), Padded("STATION ONE"));
  // Station 2 was never received, so it reports no subpages.
  EXPECT_EQ(NumSubPages(1, 0x00, 2), 0);
}

// However the station changes, the page under assembly goes with the old
// one: it is never committed to the new station.  Assembly goes on there.
struct StationChangeCase {
  const char* name;
  // Pointer to the engine method under test, so one test body covers both SetCurrentStation and
  // ChangeStation.
  void (TeletextEngine::*change)(int16_t);
  int16_t to;
  bool pageKept;  // the page begun before the change is committed after it
};

// Prints the case name in gtest failure output instead of the raw struct bytes.
void PrintTo(const StationChangeCase& c, std::ostream* os) { *os << c.name; }

class StationChange : public EngineTest, public testing::WithParamInterface<StationChangeCase> {};

TEST_P(StationChange, PageBegunOnTheOldStationIsNeverFiledUnderTheNewOne) {
  const StationChangeCase& c = GetParam();
  // The page is left open: no packet that ends its assembly has arrived yet.
  Send(PagePackets({.magazine = 1, .page = 0x10}, {{1, "BEGUN ON ZERO"}}));
  (engine.*c.change)(c.to);
  // The filler on the same magazine ends the open page, so any pending commit happens here, after
  // the change.
  Send({TimeFiller(1)});
  // Only SetCurrentStation to the same station keeps the page. ChangeStation drops it even when
  // the station number does not change.
  EXPECT_EQ(NumSubPages(1, 0x10, c.to), c.pageKept ? 1 : 0);
  EXPECT_EQ(engine.CurrentStation(), c.to);

  // A new page after the change is assembled and filed under the new station as usual.
  Transmit({.magazine = 1, .page = 0x11}, {{1, "AFTER"}});
  EXPECT_EQ(NumSubPages(1, 0x11, c.to), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StationChange,
    testing::Values(StationChangeCase{"SetToAnother", &TeletextEngine::SetCurrentStation, 1, false},
                    StationChangeCase{"SetToTheSame", &TeletextEngine::SetCurrentStation, 0, true},
                    StationChangeCase{"ChangeToAnother", &TeletextEngine::ChangeStation, 1, false},
                    StationChangeCase{"ChangeToTheSame", &TeletextEngine::ChangeStation, 0, false}),
    CaseName());

// ---- Retrieval -----------------------------------------------------------------------

struct SearchCase {
  const char* name;
  std::vector<int> present;  // subpage indices transmitted, ascending
  int requested;
  int32_t revBias;
  bool found;
  int subPageAfter;  // the byte SubPage points to after the call
};

class SubPageSearch : public EngineTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SubPageSearch, FindsTheNearestSubPageInTheBiasDirection) {
  const SearchCase& c = GetParam();
  for (int index : c.present) {
    // Subcodes 1 to 9 map to indices 0 to 8, so index + 1 lands the transmission in slot index.
    Transmit({.magazine = 6, .page = 0x66, .subcode = index + 1}, {{1, TextOf(index + 1)}});
  }
  PageRecord page;
  // The record is filled with 0xA5 so that any write on a miss can be detected later.
  std::memset(&page, 0xA5, sizeof page);
  uint8_t subPage = static_cast<uint8_t>(c.requested);
  // subPage is both input and output. On a hit it is moved to the index actually found.
  const EngineResult result = engine.GetTeletextPage(0, 6, 0x66, subPage, page, c.revBias);

  EXPECT_EQ(result, c.found ? EngineResult::Ok : EngineResult::NotFound);
  // On a miss the requested index must come back unchanged.
  EXPECT_EQ(int{subPage}, c.subPageAfter);
  if (c.found) {
    EXPECT_EQ(RowText(page.Display[0]), Padded(TextOf(c.subPageAfter + 1)));
  } else {
    PageRecord poisoned;
    std::memset(&poisoned, 0xA5, sizeof poisoned);
    EXPECT_EQ(0, std::memcmp(&page, &poisoned, sizeof page)) << "a miss must copy nothing";
  }
}

// A revBias of -1 asks for the exact slot only, 0 searches upward and wraps to 0, and any other
// value searches downward. With {1, 2} and a request of 255, going forward wraps at once to 0,
// which is empty, and then finds 1. An exact match is returned before any search is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubPageSearch,
    testing::Values(
        SearchCase{"Exact", {0, 4}, 4, -1, true, 4},
        SearchCase{"ExactMissing", {0, 4}, 2, -1, false, 2},
        SearchCase{"ExactBeyondEnd", {0, 4}, 9, -1, false, 9},
        SearchCase{"ExactWinsOverBias", {0, 2, 4}, 2, 1, true, 2},
        SearchCase{"ForwardNextAbove", {0, 4}, 2, 0, true, 4},
        SearchCase{"BackwardNextBelow", {0, 4}, 2, 1, true, 0},
        SearchCase{"BackwardAnyOtherBias", {0, 4}, 2, -2, true, 0},
        SearchCase{"BackwardLargeBias", {0, 4}, 2, 0x7FFFFFFF, true, 0},
        SearchCase{"ForwardWrapsToZero", {0, 2}, 3, 0, true, 0},
        SearchCase{"ForwardWrapsPastEmptyZero", {1, 2}, 2 + 1, 0, true, 1},
        SearchCase{"ForwardFrom255WrapsToZeroAtOnce", {1, 2}, 255, 0, true, 1},
        SearchCase{"BackwardFromZeroWrapsToTop", {1, 2}, 0, 1, true, 2},
        SearchCase{"BackwardFromBeyondEnd", {1, 2}, 100, 1, true, 2},
        SearchCase{"BackwardFrom128StillDescends", {1, 2}, 128, 1, true, 2},
        // 129 - 1 is negative as a signed byte, and no slot lies above 129.
        SearchCase{"BackwardFrom129TriesNothing", {1, 2}, 129, 1, false, 129},
        SearchCase{"BackwardFrom255TriesNothing", {0, 1}, 255, 1, false, 255}),
    CaseName());

// Covers lookups that fail at each level of the tree: station, magazine and page. Each must miss
// without adding nodes along the way.
TEST_F(EngineTest, RetrievalOutsideTheTreeFindsNothingAndCreatesNothing) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "ONLY PAGE"}});
  struct Case {
    const char* name;
    int16_t channel;
    int magazine, page;
  } cases[] = {{"ChannelMinusOne", -1, 1, 0x00}, {"OtherNegativeChannel", -2, 1, 0x00},
               {"UnknownChannel", 9, 1, 0x00},   {"Magazine8", 0, 8, 0x00},
               {"Magazine255", 0, 255, 0x00},    {"UnknownPage", 0, 1, 0x01},
               {"UnknownMagazine", 0, 2, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecord page;
    // Set to a value the call would have to overwrite, to show that a miss leaves it alone.
    uint8_t subPage = 3;
    EXPECT_EQ(engine.GetTeletextPage(c.channel, static_cast<uint8_t>(c.magazine),
                                     static_cast<uint8_t>(c.page), subPage, page, 0),
              EngineResult::NotFound);
    EXPECT_EQ(subPage, 3);
    // Channel -1 is skipped here because GetNumSubPages refuses it, as the next test shows.
    if (c.channel != -1) {
      EXPECT_EQ(NumSubPages(c.magazine, c.page, c.channel), 0);
    }
  }
  // The one real page is still there after all the failed lookups.
  EXPECT_EQ(NumSubPages(1, 0x00), 1);
}

TEST_F(EngineTest, NumSubPagesRefusesChannelMinusOne) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "PAGE"}});
  uint8_t count = 0xEE;
  // The refusal leaves the output count untouched.
  EXPECT_EQ(engine.GetNumSubPages(-1, 1, 0x00, count), EngineResult::BadArgument);
  EXPECT_EQ(count, 0xEE);
}

// ---- Merging a new transmission -----------------------------------------------------------

TEST_F(EngineTest, TransmissionWithC8ClearReplacesTheCachedCopy) {
  // Rows 2 and 25 are present only in this first copy.
  Transmit({.magazine = 3, .page = 0x10, .text = "OLD"}, {{1, "OLD 1"}, {2, "OLD 2"}, {25, "OLD 25"}});
  // C8 is clear by default, so this transmission replaces the cached copy instead of merging into
  // it.
  Transmit({.magazine = 3, .page = 0x10, .text = "NEW"}, {{1, "NEW 1"}});

  const auto page = Retrieve(3, 0x10, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(0, std::memcmp(page->Header, Header({.magazine = 3, .page = 0x10, .text = "NEW"}).data(),
                           kPacketSize));
  EXPECT_EQ(RowText(page->Display[0]), Padded("NEW 1"));
  // Display[1] and Display[24] hold rows 2 and 25, which the new copy did not carry.
  for (int row : {1, 24}) {
    SCOPED_TRACE(row);
    // A cleared row has its first two bytes zero, even though its text reads as spaces.
    EXPECT_EQ(page->Display[row][0], 0);
    EXPECT_EQ(page->Display[row][1], 0);
    EXPECT_EQ(RowText(page->Display[row]), Padded(""));  // cleared: 40 spaces
  }
}

// With C8 set, each byte of the new header and rows that passes parity replaces the old one. Bytes
// that fail parity keep the cached value, and rows not sent stay as they were.
TEST_F(EngineTest, TransmissionWithC8SetMergesParityGoodBytes) {
  Transmit({.magazine = 3, .page = 0x10, .text = "OLD HEADER"}, {{1, "OLD ROW ONE"}, {2, "OLD 2"}});
  Packet header = Header({.magazine = 3, .page = 0x10, .c8 = true, .text = "NEW HEADER"});
  header[10] ^= 0x80;  // parity error: the old 'O' stays
  Packet row1 = DisplayRow(3, 1, "NEW ROW ONE");
  row1[2] ^= 0x80;     // parity error: the old 'O' stays
  // Row 2 is not resent, so the cached row 2 must survive. Row 3 is new.
  Send({header, row1, DisplayRow(3, 3, "NEW 3"), TimeFiller(3)});

  const auto page = Retrieve(3, 0x10, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(RowText(page->Header).substr(8, 10), "OEW HEADER");
  // The new C8 bit lands in the cached header because the control bytes pass parity and are merged
  // like the text.
  EXPECT_TRUE(HeaderHasControl(page->Header, Control::C8));  // bytes 2-9 were merged too
  EXPECT_EQ(RowText(page->Display[0]), Padded("OEW ROW ONE"));
  EXPECT_EQ(RowText(page->Display[1]), Padded("OLD 2"));
  EXPECT_EQ(RowText(page->Display[2]), Padded("NEW 3"));
}

// With no cached copy to merge into, an update flag has nothing to keep, so the header is stored
// byte for byte.
TEST_F(EngineTest, FirstTransmissionAsAnUpdateTakesTheHeaderWhole) {
  const Packet header = Header({.magazine = 0, .page = 0xF0, .subcode = 0x0003, .c8 = true, .text = "UPDATE"});
  Send({header, DisplayRow(0, 1, "ROW"), TimeFiller(0)});

  // Subcode 0x0003 files the page under index 2.
  const auto page = Retrieve(0, 0xF0, 2);
  ASSERT_TRUE(page);
  EXPECT_FALSE(IsRowEmpty(page->Header));
  EXPECT_EQ(0, std::memcmp(page->Header, header.data(), kPacketSize));
  EXPECT_EQ(PacketMagazine(page->Header), 0);
  EXPECT_EQ(HeaderPageNumber(page->Header), 0xF0);
}

class DataRowsFollowLatest : public EngineTest, public testing::WithParamInterface<bool> {};

// The first copy carries X/26 and X/27, and the second carries only X/28. Whether C8 is set or
// clear, the data rows of the older copy are dropped.
TEST_P(DataRowsFollowLatest, WhateverC8Says) {
  const Packet x26 = TripletPacket(5, 26, 0, {Triplet(1, 2, 3)});
  const Packet x27 = LinkPacket(5, 0, 7);
  const Packet x28 = TripletPacket(5, 28, 1, {Triplet(4, 5, 6)});
  Send({Header({.magazine = 5, .page = 0x55}), DisplayRow(5, 1, "ROW"), x26, x27, TimeFiller(5)});
  Send({Header({.magazine = 5, .page = 0x55, .c8 = GetParam()}), DisplayRow(5, 1, "ROW"), x28,
        TimeFiller(5)});

  const auto page = Retrieve(5, 0x55, 0);
  ASSERT_TRUE(page);
  EXPECT_TRUE(IsRowEmpty(page->Data1[0]));
  EXPECT_TRUE(IsRowEmpty(page->FastText[0]));
  // X/28 with designation 1 is stored in Data3[1].
  EXPECT_EQ(0, std::memcmp(page->Data3[1], x28.data(), kPacketSize));
  const uint8_t zeros[kPacketSize] = {};
  // Dropped data rows are all zero bytes, not spaces as in cleared display rows.
  EXPECT_EQ(0, std::memcmp(page->Data1[0], zeros, kPacketSize));
}

INSTANTIATE_TEST_SUITE_P(C8, DataRowsFollowLatest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& c8) {
                           return c8.param ? std::string("Set") : std::string("Clear");
                         });

struct ControlCase {
  const char* name;
  bool c4, c6, c8, ignoreUpdate;
  bool keepsOldRows;
};

class UpdateControls : public EngineTest, public testing::WithParamInterface<ControlCase> {};

// Without C6, the old rows survive if C8 or the ignore-update setting is on, and C4 changes
// nothing. With C6, they survive only when C8 is set and C4 is clear; ignore-update has no effect
// there.
TEST_P(UpdateControls, DecideWhetherTheCachedCopyIsWiped) {
  const ControlCase& c = GetParam();
  // Set before either transmission so that it governs how the second one is filed.
  engine.SetIgnoreUpdate(c.ignoreUpdate);
  Transmit({.magazine = 7, .page = 0x01}, {{1, "OLD 1"}, {2, "OLD 2"}});
  const HeaderFields second{.magazine = 7, .page = 0x01, .c4 = c.c4, .c6 = c.c6, .c8 = c.c8,
                          .text = "SECOND"};
  Transmit(second, {{1, "NEW 1"}});

  const auto page = Retrieve(7, 0x01, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(RowText(page->Display[0]), Padded("NEW 1"));
  EXPECT_EQ(RowText(page->Display[1]), Padded(c.keepsOldRows ? "OLD 2" : ""));
  EXPECT_EQ(IsRowEmpty(page->Display[1]), !c.keepsOldRows);
  // Whatever happens to the rows, the header is always the second one, taken whole.
  EXPECT_EQ(0, std::memcmp(page->Header, Header(second).data(), kPacketSize));
}

INSTANTIATE_TEST_SUITE_P(
    Bits, UpdateControls,
    testing::Values(ControlCase{"Plain", false, false, false, false, false},
                    ControlCase{"PlainUpdate", false, false, true, false, true},
                    ControlCase{"PlainIgnoreUpdate", false, false, false, true, true},
                    ControlCase{"PlainEraseHasNoEffect", true, false, true, false, true},
                    ControlCase{"PlainEraseIgnoreUpdate", true, false, false, true, true},
                    ControlCase{"SubtitleUpdate", false, true, true, false, true},
                    ControlCase{"SubtitleNoUpdate", false, true, false, false, false},
                    ControlCase{"SubtitleEraseUpdate", true, true, true, false, false},
                    ControlCase{"SubtitleIgnoreUpdateStillWipes", false, true, false, true, false}),
    CaseName());

// ---- Deleting a station's cache -------------------------------------------------------------

TEST_F(EngineTest, ClearCacheOfTheCurrentStationDeletesItAndResetsAssembly) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "GONE"}});
  // Service data filed under the station, which must be deleted along with its pages.
  Send({ServicePacket(1, 31, 2)});
  Send(PagePackets({.magazine = 2, .page = 0x00}, {{1, "IN PROGRESS"}}));

  // -1 means the current station. True reports that a cache was deleted, and the reload callback
  // fires once.
  EXPECT_TRUE(engine.ClearCache(-1));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(NumSubPages(1, 0x00), 0);
  uint8_t row[kPacketSize];
  // Service data is gone along with the pages.
  EXPECT_EQ(engine.GetServiceData(0, 1, 31, 2, row), EngineResult::NotFound);
  Send({TimeFiller(2)});
  // Assembly was reset, so the filler that would have committed magazine 2's page finds nothing to
  // commit.
  EXPECT_EQ(NumSubPages(2, 0x00), 0) << "the page in progress must be lost";

  // After the clear the station's cache fills again from new transmissions.
  Transmit({.magazine = 1, .page = 0x00}, {{1, "BACK"}});
  EXPECT_EQ(NumSubPages(1, 0x00), 1);
}

TEST_F(EngineTest, ClearCacheOfAnotherStationKeepsAssembly) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "STATION ZERO"}});
  engine.SetCurrentStation(2);
  Send(PagePackets({.magazine = 2, .page = 0x00}, {{1, "IN PROGRESS"}}));

  // Deleting station 0 while station 2 is current leaves the assembly on station 2 running, so its
  // page is still committed.
  EXPECT_TRUE(engine.ClearCache(0));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(NumSubPages(1, 0x00, 0), 0);
  Send({TimeFiller(2)});
  EXPECT_EQ(NumSubPages(2, 0x00, 2), 1);
}

TEST_F(EngineTest, ClearCacheOfAStationNeverSeenDoesNothing) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "KEPT"}});
  // Stations never received, negative or large, return false and leave both the reload count and
  // station 0's cache alone.
  for (int16_t channel : {1, 5, 32767, -2, -32768}) {
    SCOPED_TRACE(channel);
    EXPECT_FALSE(engine.ClearCache(channel));
  }
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(NumSubPages(1, 0x00), 1);

  // With -1 as the current station, ClearCache(-1) finds no cache to delete.
  engine.SetCurrentStation(-1);
  EXPECT_FALSE(engine.ClearCache(-1));
  EXPECT_EQ(NumSubPages(1, 0x00), 1);
}

}  // namespace
}  // namespace ttxtest
