// Dump-file playback through a fake clock: which records go out between two
// waits (pacing), how the player rewinds, and how it ends on every kind of
// malformed file, without reading beyond its frame buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DumpFileBytes.h"
#include "DumpPlayer.h"

namespace ttx {

void PrintTo(PlaybackError error, std::ostream* os) {
  static const char* const kNames[] = {"None", "NotOpen", "NoRecords", "Malformed"};
  *os << kNames[static_cast<int>(error)];
}
void PrintTo(DumpError error, std::ostream* os) { *os << DumpErrorName(error); }

namespace {

using ttxtest::DumpBytes;
using ttxtest::DumpFileBytes;
using Bursts = std::vector<std::vector<uint32_t>>;

// The player's clock, wait and target in one: time moves only in the
// waits, by exactly the time waited; the stamps delivered between two waits
// form one burst.  The wait reports a stop request at wait `stopAt`.
class CTimeline final : public IPlaybackClock, public IRecordTarget {
 public:
  CTimeline(uint32_t start, size_t stopAt) : m_now(start), m_stopAt(stopAt) {}

  uint32_t Now() override { return m_now; }

  bool WaitForStop(uint32_t milliseconds) override {
    waits.push_back(milliseconds);
    bursts.push_back(current);
    current.clear();
    m_now += milliseconds;
    return bursts.size() >= m_stopAt;
  }

  // Records are built with their stamp as the seed of their packets, so
  // the packets show that the frame holds this record.
  void Deliver(const DumpRecord& record, const uint8_t (*packets)[kPacketSize]) override {
    current.push_back(record.stamp);
    for (int row = 0; row < record.rows; ++row) {
      if (std::memcmp(packets[row], ttxtest::DumpPacketBytes(record.stamp, row).data(), kPacketSize) != 0) {
        ++wrongPackets;
      }
    }
  }

  Bursts bursts;                  // stamps delivered before each wait
  std::vector<uint32_t> current;  // delivered since the last wait
  std::vector<uint32_t> waits;    // the length of each wait
  int wrongPackets = 0;

 private:
  uint32_t m_now;
  size_t m_stopAt;
};

DumpBytes RecordsStamped(const std::vector<uint32_t>& stamps, int16_t rows = 2) {
  DumpFileBytes file;
  file.Header();
  for (uint32_t stamp : stamps) file.Record(stamp, rows);
  return file.bytes;
}

std::vector<uint32_t> StampsFrom(uint32_t first, uint32_t step, int count) {
  std::vector<uint32_t> stamps;
  for (int i = 0; i < count; ++i) stamps.push_back(first + step * static_cast<uint32_t>(i));
  return stamps;
}

// ---- Pacing ---------------------------------------------------------------------------

struct PacingCase {
  const char* name;
  std::vector<uint32_t> stamps;
  uint32_t clockStart;
  Bursts expected;  // the stamps delivered before each wait, until the stop
};

std::vector<PacingCase> PacingCases() {
  const std::vector<uint32_t> wrapped100 = StampsFrom(0xFFFFFF00u, 100, 12);  // through zero after three
  const std::vector<uint32_t> wrapped5 = StampsFrom(0xFFFFFFF6u, 5, 30);      // through zero after two
  return {
      {"Stamps100msApartOnePerWait", StampsFrom(0, 100, 12), 5000,
       {{0, 100}, {200}, {300}, {400}, {500}, {600}}},
      {"Stamps5msApartBurstsOfFour", StampsFrom(0, 5, 30), 5000,
       {{0, 5}, {10, 15, 20, 25}, {30, 35, 40, 45}, {50, 55, 60, 65}, {70, 75, 80, 85}}},
      {"Stamps100msWrapThroughZero", wrapped100, 0xFFFFFFD0u,
       {{wrapped100[0], wrapped100[1]}, {wrapped100[2]}, {wrapped100[3]}, {wrapped100[4]}, {wrapped100[5]}}},
      {"Stamps5msWrapThroughZero", wrapped5, 0xFFFFFFF0u,
       {{wrapped5[0], wrapped5[1]},
        {wrapped5[2], wrapped5[3], wrapped5[4], wrapped5[5]},
        {wrapped5[6], wrapped5[7], wrapped5[8], wrapped5[9]}}},
      // 900 lies before the anchor 1000: not due, nor are the next two,
      // until the stamps are back above the anchor and within the clock.
      {"StampEarlierThanAnchorIsNotDue", {1000, 900, 910, 920, 1000, 1001, 1002, 1003, 1200, 1300, 1400}, 70,
       {{1000, 900}, {910}, {920}, {1000, 1001, 1002, 1003, 1200}, {1300}}},
      // Equal stamps: the first two of a pass always go together, and any
      // further record with the anchor's stamp joins them.
      {"FirstTwoOfAPassTogether", {40, 40, 40, 100, 160}, 0, {{40, 40, 40, 100}, {160}}},
      // The end of the file after 1010: the rewind re-anchors at the clock
      // reading of that burst, so 1000 is due at once and 1005 is not.  Kept
      // anchored at the first pass, 1005 and 1010 would be due as well.
      {"RewindReanchorsAtTheCurrentClock", {1000, 1005, 1010}, 0,
       {{1000, 1005}, {1010, 1000, 1005}, {1010, 1000, 1005}}},
      // A pass that is all due reaches the end of the file twice in one burst:
      // the second rewind waits for the wait.
      {"AllDuePassRewindsOncePerBurst", {7, 7, 7}, 0, {{7, 7, 7, 7, 7, 7}, {7, 7, 7}, {7, 7, 7}}},
      {"SingleRecordRewindsOncePerBurst", {7}, 0, {{7, 7}, {7}, {7}}},
  };
}

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class DumpPlayerPacing : public testing::TestWithParam<PacingCase> {};

TEST_P(DumpPlayerPacing, DeliversTheExpectedBurstBeforeEachWait) {
  const PacingCase& c = GetParam();
  const DumpBytes bytes = RecordsStamped(c.stamps);
  CMemoryByteSource source(bytes.data(), bytes.size());
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source)) << player->Fault().message;

  CTimeline timeline(c.clockStart, c.expected.size());
  EXPECT_TRUE(player->Play(timeline, timeline)) << player->Fault().message;
  EXPECT_EQ(timeline.bursts, c.expected);
  EXPECT_EQ(timeline.waits, std::vector<uint32_t>(c.expected.size(), kDumpPlaybackWaitMs));
  EXPECT_EQ(timeline.wrongPackets, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpPlayerPacing, testing::ValuesIn(PacingCases()),
                         [](const testing::TestParamInfo<PacingCase>& c) { return std::string(c.param.name); });

TEST(DumpPlayerPacer, DueTestUsesUnsignedDifferencesFromTheAnchor) {
  CDumpPacer pacer;
  EXPECT_FALSE(pacer.IsDue(0, 0)) << "nothing is due before a pass is anchored";
  pacer.AnchorIfUnset(0xFFFFFFF0u, 0xFFFFFF00u);
  pacer.AnchorIfUnset(5, 5);  // already anchored: ignored
  EXPECT_TRUE(pacer.IsDue(0xFFFFFF00u, 0xFFFFFFF0u));
  EXPECT_TRUE(pacer.IsDue(0x0000001Fu, 0x0000010Fu));   // 0x11F after the anchor, clock 0x11F: due
  EXPECT_FALSE(pacer.IsDue(0x00000020u, 0x0000010Fu));  // one more millisecond: not yet
  EXPECT_FALSE(pacer.IsDue(0xFFFFFEFFu, 0x7FFFFFF0u));  // earlier than the anchor
  pacer.Unset();
  EXPECT_FALSE(pacer.Anchored());
  pacer.AnchorIfUnset(5, 5);
  EXPECT_TRUE(pacer.IsDue(5, 5));
}

// ---- Reading and rewinding ----------------------------------------------------------

TEST(DumpPlayerReading, NextLoopsOverTheRecordsIncludingEmptyOnes) {
  DumpFileBytes file;
  file.Header().Record(10, 3).Record(20, 0).Record(30, 900);
  CMemoryByteSource source(file.bytes.data(), file.bytes.size());
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source));

  const struct {
    uint32_t stamp;
    int rows;
  } expected[] = {{10, 3}, {20, 0}, {30, 900}, {10, 3}, {20, 0}, {30, 900}, {10, 3}};
  for (const auto& e : expected) {
    SCOPED_TRACE(testing::Message() << "record stamped " << e.stamp);
    DumpRecord record;
    ASSERT_EQ(player->Next(record), CDumpPlayer::Step::Record) << player->Fault().message;
    EXPECT_EQ(record.stamp, e.stamp);
    EXPECT_EQ(record.rows, e.rows);
    if (e.rows > 0) {
      EXPECT_EQ(std::memcmp(player->Frame().rows[e.rows - 1],
                            ttxtest::DumpPacketBytes(e.stamp, e.rows - 1).data(), kPacketSize), 0);
    }
  }
}

TEST(DumpPlayerReading, MarkerCutAtTheEndIsACleanEndOfFile) {
  for (size_t cut = 0; cut < 7; ++cut) {
    SCOPED_TRACE(testing::Message() << cut << " bytes of a marker at the end");
    DumpFileBytes file;
    file.Header().Record(0, 1).Record(100, 1).Raw("QORTTX", cut);
    CMemoryByteSource source(file.bytes.data(), file.bytes.size());
    auto player = std::make_unique<CDumpPlayer>();
    ASSERT_TRUE(player->Open(source));
    CTimeline timeline(0, 4);
    EXPECT_TRUE(player->Play(timeline, timeline)) << player->Fault().message;
    EXPECT_EQ(timeline.bursts, (Bursts{{0, 100}, {0, 100}, {0, 100}, {0, 100}}));
  }
}

TEST(DumpPlayerReading, OpenChecksTheFileHeader) {
  const struct {
    const char* what;
    DumpBytes bytes;
    DumpError error;
  } cases[] = {
      {"empty file", {}, DumpError::EmptyFile},
      {"cut header", DumpFileBytes().Raw("QORTTXDU", 8).bytes, DumpError::CutHeader},
      {"other header", DumpFileBytes().Raw("QORTTXDUMPX", 11).Record(0, 1).bytes, DumpError::BadHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMemoryByteSource source(c.bytes.data(), c.bytes.size());
    auto player = std::make_unique<CDumpPlayer>();
    EXPECT_FALSE(player->Open(source));
    EXPECT_EQ(player->Fault().error, PlaybackError::Malformed);
    EXPECT_EQ(player->Fault().dump.error, c.error);
    EXPECT_FALSE(player->Fault().message.empty());
    CTimeline timeline(0, 1);
    EXPECT_FALSE(player->Play(timeline, timeline));
    EXPECT_EQ(player->Fault().error, PlaybackError::NotOpen);
  }
}

// ---- Malformed files: playback ends after the records before the fault -----------------

struct FaultCase {
  const char* name;
  DumpBytes bytes;
  PlaybackError error;
  DumpError dumpError;
  std::vector<uint32_t> delivered;  // every stamp delivered before the end
  const char* words;                // part of the fault's message
};

std::vector<FaultCase> FaultCases() {
  const auto twoRecords = [] {
    DumpFileBytes file;
    file.Header().Record(0, 2).Record(5, 2);
    return file;
  };
  return {
      {"HeaderOnly", DumpFileBytes().Header().bytes, PlaybackError::NoRecords, DumpError::None, {},
       "no record"},
      {"HeaderAndCutMarkerOnly", DumpFileBytes().Header().Raw("QOR", 3).bytes, PlaybackError::NoRecords,
       DumpError::None, {}, "no record"},
      {"BadMarker", twoRecords().Raw("QORTTY", 7).Stamp(9).RowCount(1).Packets(9, 1).bytes,
       PlaybackError::Malformed, DumpError::BadMarker, {0, 5}, "marker"},
      {"CutInsideStamp", twoRecords().Marker().Raw("\x01\x02", 2).bytes, PlaybackError::Malformed,
       DumpError::CutStamp, {0, 5}, "time stamp"},
      {"CutInsideRowCount", twoRecords().Marker().Stamp(9).Raw("\x01", 1).bytes, PlaybackError::Malformed,
       DumpError::CutRowCount, {0, 5}, "row count"},
      {"CutInsidePackets", twoRecords().Marker().Stamp(9).RowCount(3).Packets(9, 2).bytes,
       PlaybackError::Malformed, DumpError::CutRows, {0, 5}, "packets"},
      {"NegativeRowCount", twoRecords().Marker().Stamp(9).RowCount(-1).Packets(9, 2).bytes,
       PlaybackError::Malformed, DumpError::BadRowCount, {0, 5}, "row count -1 is out of range 0-900"},
      {"RowCount901", twoRecords().Marker().Stamp(9).RowCount(901).Packets(9, 901).bytes,
       PlaybackError::Malformed, DumpError::BadRowCount, {0, 5}, "row count 901 is out of range 0-900"},
  };
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DumpPlayerFault : public testing::TestWithParam<FaultCase> {};

TEST_P(DumpPlayerFault, EndsPlaybackSayingWhatAndWhere) {
  const FaultCase& c = GetParam();
  CMemoryByteSource source(c.bytes.data(), c.bytes.size());
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source)) << player->Fault().message;

  CTimeline timeline(0, 100);
  EXPECT_FALSE(player->Play(timeline, timeline));
  EXPECT_EQ(player->Fault().error, c.error);
  EXPECT_EQ(player->Fault().dump.error, c.dumpError);
  EXPECT_NE(player->Fault().message.find(c.words), std::string::npos) << player->Fault().message;
  std::vector<uint32_t> delivered;
  for (const auto& burst : timeline.bursts) delivered.insert(delivered.end(), burst.begin(), burst.end());
  delivered.insert(delivered.end(), timeline.current.begin(), timeline.current.end());
  EXPECT_EQ(delivered, c.delivered);
  EXPECT_EQ(timeline.wrongPackets, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpPlayerFault, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& c) { return std::string(c.param.name); });

// A source that plays once and then cannot go back to its start.
class CNoRewindSource final : public IByteSource {
 public:
  explicit CNoRewindSource(const DumpBytes& bytes) : m_inner(bytes.data(), bytes.size()) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override { return m_inner.Read(data, size, got); }
  bool Rewind() override { return m_rewinds++ == 0 && m_inner.Rewind(); }

 private:
  CMemoryByteSource m_inner;
  int m_rewinds = 0;  // Open rewinds once
};

TEST(DumpPlayerRewind, FailedRewindEndsPlaybackAfterThePass) {
  const DumpBytes bytes = RecordsStamped({0, 100, 200});
  CNoRewindSource source(bytes);
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source));
  CTimeline timeline(0, 100);
  EXPECT_FALSE(player->Play(timeline, timeline));
  EXPECT_EQ(player->Fault().dump.error, DumpError::RewindFailed);
  EXPECT_EQ(timeline.bursts, (Bursts{{0, 100}, {200}}));
  EXPECT_TRUE(timeline.current.empty());
}

// A source whose start changes after the first pass, as a file replaced
// under the player would.
class CChangingSource final : public IByteSource {
 public:
  CChangingSource(const DumpBytes& first, const DumpBytes& later)
      : m_first(first.data(), first.size()), m_later(later.data(), later.size()) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override {
    return (m_rewinds <= 1 ? m_first : m_later).Read(data, size, got);
  }
  bool Rewind() override {
    ++m_rewinds;
    return m_first.Rewind() && m_later.Rewind();
  }

 private:
  CMemoryByteSource m_first;
  CMemoryByteSource m_later;
  int m_rewinds = 0;
};

TEST(DumpPlayerRewind, HeaderIsCheckedAgainAtEveryRewind) {
  const DumpBytes first = RecordsStamped({0, 100});
  const DumpBytes later = DumpFileBytes().Raw("NOTADUMP\0\0\0", 11).Record(0, 1).bytes;
  CChangingSource source(first, later);
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source));
  CTimeline timeline(0, 100);
  EXPECT_FALSE(player->Play(timeline, timeline));
  EXPECT_EQ(player->Fault().dump.error, DumpError::BadHeader);
  EXPECT_EQ(timeline.bursts, (Bursts{{0, 100}}));
}

TEST(DumpPlayerStop, StopRequestEndsPlaybackAtTheFirstWait) {
  const DumpBytes bytes = RecordsStamped(StampsFrom(0, 100, 5));
  CMemoryByteSource source(bytes.data(), bytes.size());
  auto player = std::make_unique<CDumpPlayer>();
  ASSERT_TRUE(player->Open(source));
  CTimeline timeline(0, 1);
  EXPECT_TRUE(player->Play(timeline, timeline));
  EXPECT_EQ(timeline.bursts, (Bursts{{0, 100}}));
  EXPECT_EQ(player->Fault().error, PlaybackError::None);
}

}  // namespace
}  // namespace ttx
