// Packet intake and page assembly, through the engine: which header ends
// which page, what is filed where and what is dropped, the rolling header,
// the frame status bits, and frames of any size or content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// ---- Ending pages --------------------------------------------------------------

struct EndingCase {
  const char* name;
  bool serialPage;   // C11 on the header of the page in magazine 2
  bool serialEnder;  // C11 on the following header of magazine 1
  bool forceSerial;
  bool endsPage;     // the magazine 1 header ends magazine 2's page
};

class PageEnding : public EngineTest, public testing::WithParamInterface<EndingCase> {};

// A page counts as a subpage only once a header ends it. The cases show that a magazine 1 header
// ends magazine 2's page when that page is serial, or when serial mode is forced. C11 on the
// ending header alone is not enough.
TEST_P(PageEnding, HeaderOfAnotherMagazineEndsOnlySerialPages) {
  const EndingCase& c = GetParam();
  engine.SetForceSerial(c.forceSerial);
  Send(PagePackets({.magazine = 2, .page = 0x34, .c11 = c.serialPage}, {{1, "MAGAZINE TWO"}}));
  Send({Header({.magazine = 1, .page = 0x10, .c11 = c.serialEnder})});
  // An unended page is still being assembled, so it counts 0.
  EXPECT_EQ(NumSubPages(2, 0x34), c.endsPage ? 1 : 0);

  // A row of magazine 2 now belongs to its page only if that is still open.
  Send({DisplayRow(2, 2, "LATE ROW"), TimeFiller(2)});
  // The time filler ends the page in every case, so it is retrievable now. Display[n] holds row n
  // + 1.
  const auto page = Retrieve(2, 0x34, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(RowText(page->Display[0]), Padded("MAGAZINE TWO"));
  // When the page was already ended, the late row found no open page in magazine 2 and was
  // dropped, so row 2 stays empty.
  EXPECT_EQ(IsRowEmpty(page->Display[1]), c.endsPage) << RowText(page->Display[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PageEnding,
    testing::Values(EndingCase{"Parallel", false, false, false, false},
                    EndingCase{"SerialPage", true, false, false, true},
                    EndingCase{"SerialEnderOnly", false, true, false, false},
                    EndingCase{"ForceSerial", false, false, true, true}),
    CaseName());

TEST_F(EngineTest, SerialHeaderEndsEverySerialPageAndItsOwnMagazine) {
  Send(PagePackets({.magazine = 4, .page = 0x01, .c11 = true}, {{1, "SERIAL FOUR"}}));
  Send(PagePackets({.magazine = 6, .page = 0x02}, {{1, "PARALLEL SIX"}}));
  Send(PagePackets({.magazine = 6, .page = 0x03, .c11 = true}, {{1, "SERIAL SIX"}}));
  // The header of 6/03 ended 4/01 (serial) and 6/02 (its own magazine).
  EXPECT_EQ(NumSubPages(4, 0x01), 1);
  EXPECT_EQ(NumSubPages(6, 0x02), 1);
  EXPECT_EQ(NumSubPages(6, 0x03), 0);
  // The parallel magazine 1 header still ends serial page 6/03, as another magazine's header did
  // in PageEnding.
  Send({Header({.magazine = 1, .page = 0x50})});
  EXPECT_EQ(NumSubPages(6, 0x03), 1);
}

// The filler ends 3/21 and opens nothing, so the orphan row goes nowhere. It is neither added to
// the ended 3/21 nor carried into 3/22.
TEST_F(EngineTest, TimeFillingHeaderEndsThePageAndStartsNone) {
  Send(PagePackets({.magazine = 3, .page = 0x21}, {{1, "FIRST"}}));
  Send({TimeFiller(3), DisplayRow(3, 2, "ORPHAN")});
  Transmit({.magazine = 3, .page = 0x22}, {{1, "SECOND"}});

  // No page 0xFF is ever created by the filler.
  EXPECT_EQ(NumSubPages(3, 0xFF), 0);
  for (int page : {0x21, 0x22}) {
    SCOPED_TRACE(page);
    const auto record = Retrieve(3, page, 0);
    ASSERT_TRUE(record);
    EXPECT_TRUE(IsRowEmpty(record->Display[1])) << RowText(record->Display[1]);
  }
}

// 0x01 is uncorrectable, so the header's page cannot be read. It still ends 5/30, but the row
// after it has no page to join.
TEST_F(EngineTest, HeaderWithBadPageAddressEndsThePageAndStartsNone) {
  Packet broken = Header({.magazine = 5, .page = 0x40});
  broken[6] = 0x01;  // two bits away from any code byte
  Send(PagePackets({.magazine = 5, .page = 0x30}, {{1, "BEFORE"}}));
  // Events are cleared so that only those from the broken frame are counted.
  events.Clear();
  Send({broken, DisplayRow(5, 1, "DROPPED"), TimeFiller(5)});

  EXPECT_EQ(NumSubPages(5, 0x30), 1);
  EXPECT_EQ(NumSubPages(5, 0x40), 0);
  // Only the filler reached the rolling header.
  EXPECT_EQ(events.Of(EngineEvent::HeaderChanged),
            (std::vector<PostedEvent>{{EngineEvent::HeaderChanged, 0, 5}}));
}

// With an uncorrectable address byte the packet's magazine is unknown. Unlike the bad page number
// above, it is skipped outright: it neither ends 1/10 nor starts 1/99, and the bad row is not
// filed.
TEST_F(EngineTest, PacketsWithBadAddressAreSkipped) {
  Packet badHeader = Header({.magazine = 1, .page = 0x99});
  badHeader[0] = 0x01;
  Packet badRow = DisplayRow(1, 2, "BAD ADDRESS");
  badRow[1] = 0x01;
  Send(PagePackets({.magazine = 1, .page = 0x10}, {{1, "ROW ONE"}}));
  Send({badHeader, badRow, TimeFiller(1)});

  const auto page = Retrieve(1, 0x10, 0);
  ASSERT_TRUE(page);  // the bad header did not end it early, nor start 1/99
  EXPECT_TRUE(IsRowEmpty(page->Display[1]));
  EXPECT_EQ(NumSubPages(1, 0x99), 0);
}

// ---- What makes a page -----------------------------------------------------------

struct ContentCase {
  const char* name;
  std::vector<Packet> body;  // after the header of 1/20
  bool cached;
};

class PageContent : public EngineTest, public testing::WithParamInterface<ContentCase> {};

// Each body follows a header of 1/20 and precedes a filler. The page is cached only if a display
// row from 1 to 24 with content arrived.
TEST_P(PageContent, OnlyPagesWithDisplayRows1To24AreCached) {
  std::vector<Packet> packets{Header({.magazine = 1, .page = 0x20})};
  packets.insert(packets.end(), GetParam().body.begin(), GetParam().body.end());
  packets.push_back(TimeFiller(1));
  Send(packets);
  EXPECT_EQ(NumSubPages(1, 0x20), GetParam().cached ? 1 : 0);
  EXPECT_EQ(Retrieve(1, 0x20, 0).has_value(), GetParam().cached);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageContent,
    testing::Values(
        ContentCase{"HeaderOnly", {}, false},
        ContentCase{"Row25Only", {DisplayRow(1, 25, "ROW 25")}, false},
        ContentCase{"DataPacketsOnly",
                    {TripletPacket(1, 26, 0), LinkPacket(1, 0), TripletPacket(1, 28, 0)},
                    false},
        // An all-zero packet is row 1/2, filed as is, and still an empty row.
        ContentCase{"AllZeroPacket", {Packet{}}, false},
        ContentCase{"Row1", {DisplayRow(1, 1, "ROW 1")}, true},
        ContentCase{"Row24Only", {DisplayRow(1, 24, "ROW 24")}, true}),
    CaseName());

// Byte 0x00 is one bit from 0x02, the code for 1. Both address bytes therefore correct to 1,
// giving magazine 1 and row 0 + 2 × 1 = 2. The real row 2 that follows must still be filed, unlike
// a second copy of a filled row.
TEST_F(EngineTest, AllZeroPacketDoesNotKeepTheRealRow2Out) {
  const Packet zeros{};
  ASSERT_EQ(PacketMagazine(zeros.data()), 1);
  ASSERT_EQ(PacketNumber(zeros.data()), 2);
  Send({Header({.magazine = 1, .page = 0x22}), zeros, DisplayRow(1, 2, "REAL ROW 2"), TimeFiller(1)});
  const auto page = Retrieve(1, 0x22, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(RowText(page->Display[1]), Padded("REAL ROW 2"));
}

// The second row 5 is ignored, and rows after it still file normally.
TEST_F(EngineTest, FirstCopyOfARowStays) {
  Transmit({.magazine = 2, .page = 0x05}, {{5, "FIRST"}, {5, "SECOND"}, {6, "SIX"}});
  const auto page = Retrieve(2, 0x05, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(RowText(page->Display[4]), Padded("FIRST"));
  EXPECT_EQ(RowText(page->Display[5]), Padded("SIX"));
}

// Neither the row nor the header is parity-checked or cleaned when filed. Both are compared raw
// against the sent packets.
TEST_F(EngineTest, RowsAreStoredAsReceived) {
  Packet row = DisplayRow(7, 3, "PARITY ERROR HERE");
  row[4] ^= 0x80;  // even parity: still filed byte for byte
  Send({Header({.magazine = 7, .page = 0x77}), row, TimeFiller(7)});
  const auto page = Retrieve(7, 0x77, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(0, std::memcmp(page->Display[2], row.data(), kPacketSize));
  EXPECT_EQ(0, std::memcmp(page->Header, Header({.magazine = 7, .page = 0x77}).data(), kPacketSize));
}

// ---- Data packets ----------------------------------------------------------------

// A data packet carrying `tag` in its first triplet (or link bytes).
Packet Data(int packetNumber, int designationCode, int tag) {
  // Packet 27 with designation 0-3 is a link packet, and anything else is a triplet packet. Both
  // are in magazine 3, with the tag making repeats distinguishable.
  if (packetNumber == 27 && designationCode < 4) return LinkPacket(3, designationCode, tag);
  return TripletPacket(3, packetNumber, designationCode, {static_cast<uint32_t>(tag)});
}

struct DataCase {
  const char* name;
  std::vector<Packet> packets;  // after the header and row 1 of 3/33
  bool cached;
  int slot;          // data slot checked when cached
  Packet expected;   // its contents
};

class DataPackets : public EngineTest, public testing::WithParamInterface<DataCase> {};

// Row 2 arrives after the data packets. Finding it filed shows the data packets did not end the
// page.
TEST_P(DataPackets, RepeatsAreDroppedOrAbandonThePage) {
  const DataCase& c = GetParam();
  std::vector<Packet> packets = PagePackets({.magazine = 3, .page = 0x33}, {{1, "ROW ONE"}});
  packets.insert(packets.end(), c.packets.begin(), c.packets.end());
  packets.push_back(DisplayRow(3, 2, "AFTER"));
  packets.push_back(TimeFiller(3));
  Send(packets);

  const auto page = Retrieve(3, 0x33, 0);
  // ASSERT stops here in the cases where the page was abandoned.
  ASSERT_EQ(page.has_value(), c.cached);
  if (!page) return;
  PageRecord copy = *page;
  EXPECT_EQ(0, std::memcmp(DataSlot(copy, c.slot), c.expected.data(), kPacketSize));
  EXPECT_EQ(RowText(page->Display[1]), Padded("AFTER"));
}

// Triplet 7 starts at byte 3 + 3 × 7 = 24. Flipping two bits there makes it uncorrectable, and the
// whole packet is then dropped (slot 2 stays zero).
Packet BadTriplet() {
  Packet p = Data(26, 2, 1);
  p[3 + 3 * 7] ^= 0x03;  // two bits of triplet 7
  return p;
}

// 0x01 is an uncorrectable Hamming byte. It causes a drop only at positions the link check reads.
Packet BadLinkByte(int position) {
  Packet p = Data(27, 1, 1);
  p[position] = 0x01;
  return p;
}

// A slot that never received a packet reads as all zero bytes.
const Packet kZeroRow{};

// Slots run in one sequence: X26 code d in slot d, X27 code d in slot 16 + d and X28 code d in
// slot 32 + d (X27/2 in 18, X28/15 in 47). A repeat alone is dropped. A repeat after the next
// slot's packet abandons the whole page. X28/15 has no next slot.
INSTANTIATE_TEST_SUITE_P(
    Slots, DataPackets,
    testing::Values(
        DataCase{"StoredInItsSlot_X26", {Data(26, 7, 1)}, true, 7, Data(26, 7, 1)},
        DataCase{"StoredInItsSlot_X27Link", {Data(27, 2, 1)}, true, 18, Data(27, 2, 1)},
        DataCase{"StoredInItsSlot_X27Triplets", {Data(27, 9, 1)}, true, 25, Data(27, 9, 1)},
        DataCase{"StoredInItsSlot_X28", {Data(28, 15, 1)}, true, 47, Data(28, 15, 1)},
        DataCase{"RepeatWithoutFollowerKeepsFirst", {Data(26, 3, 1), Data(26, 3, 2)}, true, 3,
                 Data(26, 3, 1)},
        DataCase{"RepeatWithFollowerAbandons", {Data(26, 3, 1), Data(26, 4, 1), Data(26, 3, 2)},
                 false, 0, {}},
        DataCase{"FollowerOfLastX26IsFirstFastText",
                 {Data(26, 15, 1), Data(27, 0, 1), Data(26, 15, 2)}, false, 0, {}},
        DataCase{"FollowerOfLastFastTextIsFirstData2",
                 {Data(27, 3, 1), Data(27, 4, 1), Data(27, 3, 2)}, false, 0, {}},
        DataCase{"FollowerOfLastData2IsFirstX28",
                 {Data(27, 15, 1), Data(28, 0, 1), Data(27, 15, 2)}, false, 0, {}},
        DataCase{"FollowerOfX28Code14IsTheLastSlot",
                 {Data(28, 14, 1), Data(28, 15, 1), Data(28, 14, 2)}, false, 0, {}},
        DataCase{"LastX28HasNoFollower", {Data(28, 15, 1), Data(28, 15, 2)}, true, 47,
                 Data(28, 15, 1)},
        DataCase{"UncorrectableTripletDropped", {BadTriplet()}, true, 2, kZeroRow},
        DataCase{"BadLinkByteDropped", {BadLinkByte(39)}, true, 17, kZeroRow},
        DataCase{"LinkBytes40And41NotTested", {BadLinkByte(40)}, true, 17, BadLinkByte(40)}),
    CaseName());

// ---- Rolling header ----------------------------------------------------------------

std::vector<uint8_t> HeaderRow(const TeletextEngine& engine, int magazine) {
  // The buffer is pre-filled with 0xA5 so that any byte GetHeaderRow leaves unwritten shows up.
  std::vector<uint8_t> row(kPacketSize, 0xA5);
  EXPECT_EQ(engine.GetHeaderRow(static_cast<uint8_t>(magazine), row.data()), EngineResult::Ok);
  return row;
}

// A cleared header row has ten zero bytes, where the address and header fields go, followed by
// spaces.
std::vector<uint8_t> ClearedHeaderRow() {
  std::vector<uint8_t> row(kPacketSize, ' ');
  std::fill(row.begin(), row.begin() + 10, 0);
  return row;
}

// All eight magazines start with a cleared row before any packet.
TEST_F(EngineTest, HeaderRowsStartCleared) {
  for (int magazine = 0; magazine < 8; ++magazine) {
    SCOPED_TRACE(magazine);
    EXPECT_EQ(HeaderRow(engine, magazine), ClearedHeaderRow());
  }
}

TEST_F(EngineTest, RollingHeaderCleansTextAndKeepsBytesWithParityErrors) {
  Send({Header({.magazine = 2, .page = 0x01, .text = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})});
  Packet second = Header({.magazine = 2, .page = 0x02, .subcode = 0x1234, .c8 = true,
                          .text = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"});
  second[12] = WithOddParity('X') ^ 0x80;  // even parity: keeps the 'A' there
  second[13] = WithOddParity(0x11);        // mosaic colour: shown as a space
  second[14] = WithOddParity(0x17);
  second[15] = WithOddParity(0x18);        // conceal: kept
  Send({second});

  // Bytes 0-9 are copied raw from the header, including its subcode and C8 bit. Bytes 10 onward
  // are text with parity removed.
  std::vector<uint8_t> expected(second.begin(), second.begin() + 10);
  for (int i = 10; i < kPacketSize; ++i) expected.push_back('B');
  expected[12] = 'A';
  expected[13] = ' ';
  expected[14] = ' ';
  expected[15] = 0x18;
  EXPECT_EQ(HeaderRow(engine, 2), expected);
  // Another magazine's row is unaffected.
  EXPECT_EQ(HeaderRow(engine, 3), ClearedHeaderRow());
}

struct RollingCase {
  const char* name;
  bool c7, c9;
  bool updates;
};

class RollingHeader : public EngineTest, public testing::WithParamInterface<RollingCase> {};

// A header with C7 or C9 is not copied into the rolling row, but the page itself is still cached,
// with its header flags kept.
TEST_P(RollingHeader, SuppressedAndInterruptedHeadersStayOut) {
  const RollingCase& c = GetParam();
  Transmit({.magazine = 4, .page = 0x44, .c7 = c.c7, .c9 = c.c9, .text = "NEW HEADER"}, {{1, "ROW"}});

  // Only the filler (and this header when it counts) reached the rolling row.
  EXPECT_EQ(events.Of(EngineEvent::HeaderChanged).size(), c.updates ? 2u : 1u);
  EXPECT_EQ(NumSubPages(4, 0x44), 1);  // the page is cached either way
  const auto page = Retrieve(4, 0x44, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(HeaderHasControl(page->Header, Control::C7), c.c7);
}

INSTANTIATE_TEST_SUITE_P(Controls, RollingHeader,
                         testing::Values(RollingCase{"Plain", false, false, true},
                                         RollingCase{"C7SuppressHeader", true, false, false},
                                         RollingCase{"C9InterruptedSequence", false, true, false}),
                         CaseName());

TEST_F(EngineTest, C7HeaderLeavesTheRowAsItWas) {
  Send({Header({.magazine = 4, .page = 0x01, .text = "VISIBLE"})});
  const std::vector<uint8_t> before = HeaderRow(engine, 4);
  Send({Header({.magazine = 4, .page = 0x02, .c7 = true, .text = "SUPPRESSED"})});
  // A suppressed header leaves the whole row as the previous header wrote it, including bytes 0-9.
  EXPECT_EQ(HeaderRow(engine, 4), before);
}

TEST_F(EngineTest, SerialHeadersShareSlotZero) {
  // Station 7 shows up in each HeaderChanged entry below.
  engine.SetCurrentStation(7);
  const Packet serial = Header({.magazine = 3, .page = 0x10, .c11 = true, .text = "SERIAL"});
  Send({serial});
  const std::vector<uint8_t> slot0 = HeaderRow(engine, 0);
  EXPECT_EQ(RowText(slot0.data()).substr(8), Padded("SERIAL").substr(0, 32));
  // A serial header is written to slot 0, and every magazine then reads that row.
  for (int magazine = 0; magazine < 8; ++magazine) EXPECT_EQ(HeaderRow(engine, magazine), slot0);

  // After a parallel header each magazine reads its own row again. Magazine 5 never had one, so it
  // reads cleared, and slot 0 keeps the serial text.
  Send({Header({.magazine = 2, .page = 0x20, .text = "PARALLEL"})});
  EXPECT_EQ(RowText(HeaderRow(engine, 2).data()).substr(8), Padded("PARALLEL").substr(0, 32));
  EXPECT_EQ(HeaderRow(engine, 5), ClearedHeaderRow());
  EXPECT_EQ(HeaderRow(engine, 0), slot0);

  // The entries carry the station, then the magazine, with -1 for the shared serial slot.
  EXPECT_EQ(events.Of(EngineEvent::HeaderChanged),
            (std::vector<PostedEvent>{{EngineEvent::HeaderChanged, 7, -1},
                                      {EngineEvent::HeaderChanged, 7, 2}}));
}

TEST_F(EngineTest, ForceSerialMakesEveryHeaderSerial) {
  // With serial mode forced, a plain magazine 6 header goes to slot 0 and is posted as -1.
  engine.SetForceSerial(true);
  const Packet header = Header({.magazine = 6, .page = 0x10});
  Send({header});
  EXPECT_EQ(events.Of(EngineEvent::HeaderChanged),
            (std::vector<PostedEvent>{{EngineEvent::HeaderChanged, 0, -1}}));
  for (int magazine : {0, 1, 6}) {
    SCOPED_TRACE(magazine);
    const std::vector<uint8_t> row = HeaderRow(engine, magazine);
    // Only bytes 0-9 are compared, because they are the raw copy of the header.
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + 10, header.begin()));
  }
}

// Magazines 8 and above are refused, and the caller's buffer is left exactly as passed.
TEST_F(EngineTest, HeaderRowOfMagazine8OrMoreIsRefused) {
  Send({Header({.magazine = 1, .page = 0x10})});
  for (int magazine : {8, 9, 255}) {
    SCOPED_TRACE(magazine);
    std::vector<uint8_t> row(kPacketSize, 0xA5);
    EXPECT_EQ(engine.GetHeaderRow(static_cast<uint8_t>(magazine), row.data()),
              EngineResult::BadArgument);
    EXPECT_EQ(row, std::vector<uint8_t>(kPacketSize, 0xA5));
  }
}

// ---- Frame status -------------------------------------------------------------------

class RecordingRecorder final : public IFrameRecorder {
 public:
  void RecordFrame(int rows, const uint8_t (*frame)[kPacketSize]) override {
    // The first byte is read only when there is a frame with at least one packet. Otherwise -1 is
    // recorded, so null and empty frames can be told apart.
    calls.push_back({rows, frame != nullptr && rows > 0 ? frame[0][0] : -1});
  }
  struct Call {
    int rows;
    int firstByte;  // first byte of the first packet, -1 when none
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
};

// An overflow frame is still recorded and logged. Its packets are not processed, and the pages in
// progress are lost.
TEST_F(EngineTest, OverflowFrameIsRecordedLoggedAndOtherwiseIgnored) {
  RecordingRecorder recorder;
  engine.SetFrameRecorder(&recorder);
  Send(PagePackets({.magazine = 1, .page = 0x10}, {{1, "LOST"}}));
  Send(PagePackets({.magazine = 2, .page = 0x20}, {{1, "LOST TOO"}}));
  events.Clear();

  const Packet ender = TimeFiller(1);
  Send({ender, TimeFiller(2)}, kStatusBufferOverflow | kStatusMorePackets);
  EXPECT_EQ(logLines, std::vector<std::string>{"CTeletext::TeletextData ST_BUFFER_OVERFLOW\n"});
  EXPECT_TRUE(events.All().empty());  // not even the rolling header
  // The first two calls come from the two earlier Sends. The third has 2 rows and starts with the
  // ender's byte 0.
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[2], (RecordingRecorder::Call{2, ender[0]}));

  Send({TimeFiller(1), TimeFiller(2)});
  // The fillers in the next normal frame end nothing, because both pages were dropped by the
  // overflow.
  EXPECT_EQ(NumSubPages(1, 0x10), 0);
  EXPECT_EQ(NumSubPages(2, 0x20), 0);
  // Byte 2 of the filler header is the units digit of page 0xFF, so the row shows the later filler
  // was processed.
  EXPECT_EQ(HeaderRow(engine, 2)[2], Hamming84Encode(0xF));  // the later filler got through

  engine.SetFrameRecorder(nullptr);
  Send({TimeFiller(1)});
  // Only the frame at 842 was added. With the recorder removed, the last frame is not recorded.
  EXPECT_EQ(recorder.calls.size(), 4u);
}

struct StatusCase {
  const char* name;
  int16_t station;
  uint32_t status;
  bool cleared;        // the station's cache and the page in progress are gone
  bool frameIgnored;   // overflow: the frame's packets are not processed
};

class FrameStatus : public EngineTest, public testing::WithParamInterface<StatusCase> {};

// A channel change clears the cache and the page in progress, and requests one reload, only when
// the station is 0. When overflow is also set, the overflow handling wins: nothing is cleared and
// the frame's packets are ignored.
TEST_P(FrameStatus, ChannelChangeClearsOnlyStationZero) {
  const StatusCase& c = GetParam();
  engine.SetCurrentStation(c.station);
  Transmit({.magazine = 1, .page = 0x01}, {{1, "CACHED"}});
  Send(PagePackets({.magazine = 1, .page = 0x02}, {{1, "IN PROGRESS"}}));

  // The frame's first filler ends 1/02. A full page 1/03 and its ending filler follow in the same
  // frame.
  std::vector<Packet> frame{TimeFiller(1)};
  for (const Packet& p : PagePackets({.magazine = 1, .page = 0x03}, {{1, "AFTER"}})) frame.push_back(p);
  frame.push_back(TimeFiller(1));
  Send(frame, c.status);

  EXPECT_EQ(NumSubPages(1, 0x01, c.station), c.cleared ? 0 : 1);
  EXPECT_EQ(NumSubPages(1, 0x02, c.station), c.cleared || c.frameIgnored ? 0 : 1);
  EXPECT_EQ(NumSubPages(1, 0x03, c.station), c.frameIgnored ? 0 : 1);
  EXPECT_EQ(reloads, c.cleared ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Status, FrameStatus,
    testing::Values(
        StatusCase{"Ok_Station0", 0, 0, false, false},
        StatusCase{"MorePackets_Station0", 0, kStatusMorePackets, false, false},
        StatusCase{"ChannelChange_Station0", 0, kStatusChannelChange, true, false},
        StatusCase{"ChannelChange_Station3", 3, kStatusChannelChange, false, false},
        StatusCase{"OverflowBeforeChannelChange_Station0", 0,
                   kStatusChannelChange | kStatusBufferOverflow, false, true}),
    CaseName());

// ---- Packets that never touch a page ----------------------------------------------------

TEST_F(EngineTest, Packets29To31NeverTouchAPageBuffer) {
  // The same page of magazine 8 with and without packets 29-31 in between.
  const std::vector<Packet> page = PagePackets({.magazine = 0, .page = 0x88}, {{1, "EIGHT"}});
  std::vector<Packet> withData = page;
  for (int code : {0, 1, 2, 3, 4, 15}) {
    withData.push_back(ServicePacket(0, 30, code));
    withData.push_back(ServicePacket(0, 31, code));
    withData.push_back(TripletPacket(0, 29, code));
  }
  withData.push_back(DisplayRow(0, 2, "TWO"));
  withData.push_back(TimeFiller(0));

  // A separate engine with its own event log, fed only the plain packets, serves as the reference.
  RecordingEvents otherEvents;
  TeletextEngine plain(otherEvents);
  plain.SetCurrentStation(0);
  std::vector<Packet> without = page;
  without.push_back(DisplayRow(0, 2, "TWO"));
  without.push_back(TimeFiller(0));
  Feed(plain, without);
  Send(withData);

  EXPECT_EQ(CacheSnapshot(engine, 0), CacheSnapshot(plain, 0));
  EXPECT_FALSE(CacheSnapshot(engine, 0).empty());
  // Twelve ServiceDataChanged events are expected from the eighteen data packets.
  EXPECT_EQ(events.Of(EngineEvent::ServiceDataChanged).size(), 12u);
}

// ---- Frames of any size and content ------------------------------------------------------

TEST_F(EngineTest, StationMinusOneFilesNothing) {
  // A new engine has no station (-1). Everything it receives is assembled, but none of it is filed
  // under any station.
  RecordingEvents otherEvents;
  TeletextEngine fresh(otherEvents);
  EXPECT_EQ(fresh.CurrentStation(), -1);
  std::vector<Packet> packets = PagePackets({.magazine = 1, .page = 0x00}, {{1, "NOWHERE"}});
  packets.push_back(ServicePacket(1, 31, 0));
  packets.push_back(TimeFiller(1));
  Feed(fresh, packets);

  for (int16_t channel : {0, 1, 255}) {
    uint8_t count = 0xEE;
    EXPECT_EQ(fresh.GetNumSubPages(channel, 1, 0x00, count), EngineResult::Ok);
    EXPECT_EQ(count, 0);
  }
  // Clearing station -1 reports false.
  EXPECT_EQ(fresh.ClearCache(-1), false);
  // Only the rolling header moved, for "station -1".
  EXPECT_EQ(otherEvents.All(), (std::vector<PostedEvent>{{EngineEvent::HeaderChanged, 0xFFFF, 1},
                                                         {EngineEvent::HeaderChanged, 0xFFFF, 1}}));
}

struct RowsCase {
  const char* name;
  int rows;
  bool nullFrame;
  bool committed;
};

class FrameRows : public EngineTest, public testing::WithParamInterface<RowsCase> {};

// Only max(rows, 0) packets are built, and TeletextData gets the raw count. A zero, negative or
// null frame processes nothing, yet the recorder still sees the count as passed.
TEST_P(FrameRows, OnlyThePacketsRowsCountsAreProcessed) {
  const RowsCase& c = GetParam();
  RecordingRecorder recorder;
  engine.SetFrameRecorder(&recorder);
  Send(PagePackets({.magazine = 1, .page = 0x10}, {{1, "ROW"}}));

  // A frame of exactly max(rows, 0) packets whose last packet ends the page.
  const size_t count = c.rows > 0 ? static_cast<size_t>(c.rows) : 0;
  // Packet 29 never touches a page, so only the last packet, a filler, can end 1/10.
  std::vector<Packet> packets(count, TripletPacket(1, 29, 0));
  if (count > 0) packets.back() = TimeFiller(1);
  std::vector<uint8_t> frame(count * kPacketSize);
  for (size_t i = 0; i < count; ++i) std::memcpy(&frame[i * kPacketSize], packets[i].data(), kPacketSize);
  const auto* rows = c.nullFrame ? nullptr
                                 : reinterpret_cast<const uint8_t(*)[kPacketSize]>(frame.data());
  engine.TeletextData(c.rows, rows, 0);

  EXPECT_EQ(NumSubPages(1, 0x10), c.committed ? 1 : 0);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Counts, FrameRows,
                         testing::Values(RowsCase{"Zero", 0, false, false},
                                         RowsCase{"MinusOne", -1, false, false},
                                         RowsCase{"MostNegative", -32768, false, false},
                                         RowsCase{"NullFrame", 3, true, false},
                                         RowsCase{"One", 1, false, true},
                                         RowsCase{"NineHundred", 900, false, true}),
                         CaseName());

class JunkFrames : public EngineTest, public testing::WithParamInterface<uint8_t> {};

// Two frames of 900 identical junk packets arrive while pages 0x42 are open in all eight
// magazines. The cache must match an engine that never saw the junk.
TEST_P(JunkFrames, FullFramesOfOneByteValueLeaveTheCacheAsWithout) {
  std::vector<Packet> filled(900);
  for (Packet& p : filled) p.fill(GetParam());

  // Pages in progress in every magazine while the junk arrives.
  std::vector<Packet> before, after;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (const Packet& p : PagePackets({.magazine = magazine, .page = 0x42}, {{1, "BEFORE"}})) {
      before.push_back(p);
    }
    after.push_back(DisplayRow(magazine, 2, "AFTER"));
    after.push_back(TimeFiller(magazine));
  }
  RecordingEvents otherEvents;
  TeletextEngine clean(otherEvents);
  clean.SetCurrentStation(0);
  Feed(clean, before);
  Feed(clean, after);

  Send(before);
  // As shown above, all-zero packets decode as row 1/2. They must not take row 2 from page 1/42.
  Send(filled);
  Send(filled, kStatusMorePackets);
  Send(after);
  EXPECT_EQ(CacheSnapshot(engine, 0), CacheSnapshot(clean, 0));
  // Checks page 1/42 directly, the page the all-zero packets address.
  EXPECT_EQ(NumSubPages(1, 0x42), 1);
}

// Each parameter is named for its byte value, "Zeros" or "Ones".
INSTANTIATE_TEST_SUITE_P(Bytes, JunkFrames, testing::Values(uint8_t{0x00}, uint8_t{0xFF}),
                         [](const testing::TestParamInfo<uint8_t>& fill) {
                           return fill.param == 0 ? std::string("Zeros") : std::string("Ones");
                         });

}  // namespace
}  // namespace ttxtest
