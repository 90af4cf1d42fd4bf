// Saving and loading a station's cache through the engine: a real recorded
// service comes back with everything a client can retrieve unchanged, through
// a file on disk as SaveCache writes it; a loaded page starts a new rotation
// cycle; stations without a cache, missing files and refused files leave the
// engine as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CacheFile.h"
#include "CacheFileTestSupport.h"
#include "EngineTestSupport.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Every service-data row of a station, "-" where none was received.
std::vector<std::string> ServiceRows(const TeletextEngine& engine, int16_t channel) {
  std::vector<std::string> rows;
  for (int packet = 30; packet <= 31; ++packet) {
    for (int magazine = 0; magazine < 8; ++magazine) {
      for (int code = 0; code < 16; ++code) {
        uint8_t row[kPacketSize];
        const bool got = engine.GetServiceData(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(packet),
                                               static_cast<uint8_t>(code), row) == EngineResult::Ok;
        rows.push_back(got ? std::string(reinterpret_cast<const char*>(row), kPacketSize) : "-");
      }
    }
  }
  return rows;
}

// "" when the snapshots are equal, else the page where they part.
std::string SnapshotDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t page = want.rfind("page ", at);
  const std::string where = page == std::string::npos ? "the start" : want.substr(page, want.find('\n', page) - page);
  return "snapshots part at byte " + std::to_string(at) + " (" + where + "); sizes " + std::to_string(got.size()) +
         " and " + std::to_string(want.size());
}

int CountPages(const std::string& snapshot) {
  int pages = 0;
  for (size_t at = 0; (at = snapshot.find("\npage ", at)) != std::string::npos; ++at) ++pages;
  return pages + (snapshot.rfind("page ", 0) == 0 ? 1 : 0);
}

// A file holding a single page, 4/21 with subpage 0.
struct SmallFile {
  Bytes bytes;
  SmallFile() {
    PageRecord record = ClearedRecord();
    PlaceRow(record, Header({.magazine = 4, .page = 0x21, .text = "LOADED"}));
    PlaceRow(record, DisplayRow(4, 1, "LOADED FROM A FILE"));
    FileBytes f;
    for (int m = 0; m < 4; ++m) f.EmptyMagazine();
    f.U32(0x22);
    for (int p = 0; p < 0x21; ++p) f.Flag(0);
    f.Flag(1).Indexes(0, 0).U32(1).Flag(1).Record(record).Word(0).ReservedRows();
    for (int m = 5; m < 8; ++m) f.EmptyMagazine();
    f.ServiceData({});
    bytes = f.bytes;
  }
};

Bytes Saved(const TeletextEngine& engine, int16_t channel) {
  CMemoryByteSink sink;
  CacheFileFault fault;
  EXPECT_TRUE(engine.SaveChannel(channel, [&] { return &sink; }, fault)) << fault.message;
  return sink.Bytes();
}

TEST(CacheFileEngine, RecordedServiceSurvivesTheRoundTripThroughAFile) {
  TTX_REQUIRE_SHARED_DATA(recording, "t42/BBC2-19840529-sq.t42");
  RecordingEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  FeedInFrames(engine, ReadT42(recording), 20);
  const std::string before = CacheSnapshot(engine, 0);
  const std::vector<std::string> serviceBefore = ServiceRows(engine, 0);
  ASSERT_GT(CountPages(before), 50) << "the recording should fill the cache";

  // Written through a stdio file, as SaveCache does.
  const std::string path = ScratchFile("CacheFileEngine-BBC2.ttc");
  CacheFileFault fault;
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    CStdioByteSink sink(out);
    const bool saved = engine.SaveChannel(0, [&] { return &sink; }, fault);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(saved) << fault.message;
  }
  const std::string fileText = ReadWholeFile(path);
  const Bytes file(fileText.begin(), fileText.end());

  // Read into another engine, as another station.
  RecordingEvents otherEvents;
  TeletextEngine other(otherEvents);
  {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr) << path;
    CStdioByteSource source(in);
    const bool loaded = other.LoadChannel(5, source, fault);
    std::fclose(in);
    ASSERT_TRUE(loaded) << fault.message;
  }
  std::remove(path.c_str());
  EXPECT_EQ(SnapshotDifference(CacheSnapshot(other, 5), before), "");
  EXPECT_EQ(ServiceRows(other, 5), serviceBefore);
  EXPECT_TRUE(otherEvents.All().empty()) << "loading posts nothing";

  // Written again: the same bytes, except that every page's last index is 0.
  EXPECT_EQ(FirstDifference(Saved(other, 5), ZeroLastIndexes(file)), "");
}

class CacheFileEngineTest : public EngineTest {
 protected:
  // Subpage `subcode` of page 3/00, with its number on row 1.
  void SendSubPage(int subcode) {
    Transmit({.magazine = 3, .page = 0x00, .subcode = subcode}, {{1, "SUBPAGE " + std::to_string(subcode)}});
  }
};

TEST_F(CacheFileEngineTest, LoadedPageStartsANewCycle) {
  // Rotation 1-5, then 1-3: five slots, last index 2.
  for (int subcode : {1, 2, 3, 4, 5, 1, 2, 3}) SendSubPage(subcode);
  ASSERT_EQ(NumSubPages(3, 0x00), 5);
  const Bytes file = Saved(engine, 0);

  // Here subpage 2 (index 1) after index 2 starts a new cycle: 4 and 5 go.
  SendSubPage(2);
  EXPECT_EQ(NumSubPages(3, 0x00), 3);

  // Loaded, the last index is 0: the same transmission prunes nothing.
  CMemoryByteSource source(file.data(), file.size());
  CacheFileFault fault;
  ASSERT_TRUE(engine.LoadChannel(0, source, fault)) << fault.message;
  EXPECT_EQ(NumSubPages(3, 0x00), 5);
  SendSubPage(2);
  EXPECT_EQ(NumSubPages(3, 0x00), 5);
  for (int index = 0; index < 5; ++index) EXPECT_TRUE(Retrieve(3, 0x00, index).has_value()) << "index " << index;
}

TEST_F(CacheFileEngineTest, LoadReplacesAStationAndAnnouncesAReload) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "OLD PAGE"}});
  const std::string old = CacheSnapshot(engine, 0);
  SmallFile small;
  CMemoryByteSource source(small.bytes.data(), small.bytes.size());
  CacheFileFault fault;

  // A station never seen: filled, nothing to reload.
  ASSERT_TRUE(engine.LoadChannel(2, source, fault)) << fault.message;
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(NumSubPages(4, 0x21, 2), 1);
  EXPECT_EQ(NumSubPages(1, 0x00, 2), 0);

  // The current station: replaced, its sink lists gone, so a reload.
  ASSERT_TRUE(source.Rewind());
  ASSERT_TRUE(engine.LoadChannel(0, source, fault)) << fault.message;
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(NumSubPages(1, 0x00), 0);
  EXPECT_EQ(SnapshotDifference(CacheSnapshot(engine, 0), CacheSnapshot(engine, 2)), "");
  EXPECT_TRUE(CacheSnapshot(engine, 0) != old) << "the old page is gone";

  // Pages keep arriving into the loaded cache.
  Transmit({.magazine = 1, .page = 0x00}, {{1, "NEW PAGE"}});
  ASSERT_TRUE(Retrieve(1, 0x00, 0).has_value());
  EXPECT_EQ(RowText(Retrieve(1, 0x00, 0)->Display[0]), Padded("NEW PAGE"));
  EXPECT_EQ(NumSubPages(4, 0x21), 1);
}

TEST_F(CacheFileEngineTest, RefusedFileLeavesTheStationAlone) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "KEPT PAGE"}});
  const std::string before = CacheSnapshot(engine, 0);
  SmallFile small;
  for (size_t cut : {size_t{0}, size_t{5}, small.bytes.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "file cut at " << cut);
    CMemoryByteSource source(small.bytes.data(), cut);
    CacheFileFault fault;
    EXPECT_FALSE(engine.LoadChannel(0, source, fault));
    EXPECT_EQ(fault.error, CacheFileError::Cut);
    EXPECT_EQ(SnapshotDifference(CacheSnapshot(engine, 0), before), "");
    EXPECT_EQ(reloads, 0);
  }
  CMemoryByteSource source(small.bytes.data(), small.bytes.size());
  CacheFileFault fault;
  EXPECT_FALSE(engine.LoadChannel(-1, source, fault));
  EXPECT_EQ(fault.error, CacheFileError::NoCache);
}

TEST_F(CacheFileEngineTest, SaveNeedsACacheAndASink) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "A PAGE"}});
  int opened = 0;
  CMemoryByteSink sink;
  auto open = [&]() -> IByteSink* {
    ++opened;
    return &sink;
  };
  for (int16_t channel : {int16_t{-1}, int16_t{1}, int16_t{300}}) {
    SCOPED_TRACE(testing::Message() << "station " << channel);
    CacheFileFault fault;
    EXPECT_FALSE(engine.SaveChannel(channel, open, fault));
    EXPECT_EQ(fault.error, CacheFileError::NoCache);
  }
  EXPECT_EQ(opened, 0) << "no file is created for a station without a cache";

  CacheFileFault fault;
  EXPECT_FALSE(engine.SaveChannel(0, [] { return static_cast<IByteSink*>(nullptr); }, fault));
  EXPECT_EQ(fault.error, CacheFileError::NoSink);

  EXPECT_TRUE(engine.SaveChannel(0, open, fault)) << fault.message;
  EXPECT_EQ(opened, 1);
  EXPECT_GT(sink.Bytes().size(), kCacheFileEmptySize);
}

}  // namespace
}  // namespace ttxtest
