// Real recordings through the engine.  Every packet of two recovered
// services is fed as a capture delivers them (frames of 20 packets) and the
// cache is compared, page by page and byte by byte, with what a deliberately
// simple reference model says a client must find; a few pages are checked
// against text read off the recordings.  And feeding the same packets in
// frames of any size gives the same cache and the same events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

using namespace ttx;

constexpr const char* kBbc2 = "t42/BBC2-19840529-sq.t42";
constexpr const char* kItv = "t42/ITV-19890114-sq.t42";
constexpr size_t kCaptureFrame = 20;

// ---- Reference model ----------------------------------------------------------------
//
// The recordings are clean recoveries: no header or display row has a coding
// error and the packets of each page follow its header without interleaving.  The model
// relies on that and checks it (a broken premise fails the test).  It cuts
// the stream at headers; a transmission reaches the cache when a later
// header ends it (any header for a serial page, one of its own magazine
// otherwise) and it has a display row 1-24.  Per page it keeps a map of
// subpages: a transmission below the index stored last deletes every index
// above that one; a wiping transmission (C6: C4 or no C8; otherwise no C8)
// forgets the rows; an update (C8 without C6) takes header bytes 2-41 only
// once the subpage has a header, any other transmission the whole header; present rows overwrite (clean
// data merges as a copy) and the data rows are the latest ones.

struct Transmission {
  Packet header;
  int magazine = 0, page = 0, index = 0;
  bool serial = false, wipes = false, headerUpdate = false;
  std::map<int, Packet> displayRows;  // by row 1-25
  std::map<int, Packet> dataRows;     // by (packet - 26) * 16 + designation code
};

Packet ClearedHeaderRow() {
  const PageRecord cleared = ClearedRecord();
  Packet p;
  std::memcpy(p.data(), cleared.Header, kPacketSize);
  return p;
}

struct SubPageModel {
  Packet header = ClearedHeaderRow();
  std::map<int, Packet> displayRows, dataRows;
};

struct PageModel {
  std::map<int, SubPageModel> subPages;
  int last = 0;
};

using ServiceModel = std::map<std::pair<int, int>, PageModel>;  // by (magazine, page)

bool AllOddParity(const Packet& p, int first) {
  for (int i = first; i < kPacketSize; ++i) {
    if (!HasOddParity(p.data(), i)) return false;
  }
  return true;
}

std::vector<Transmission> CutAtHeaders(const std::vector<Packet>& packets) {
  std::vector<Transmission> cut;
  for (const Packet& p : packets) {
    EXPECT_TRUE(IsAddressValid(p.data()));
    const int magazine = PacketMagazine(p.data()), number = PacketNumber(p.data());
    if (number == 0) {
      EXPECT_TRUE(IsHeaderValid(p.data()) && AllOddParity(p, 10)) << "premise: clean headers";
      const uint8_t* h = p.data();
      const bool c6 = HeaderHasControl(h, Control::C6), c8 = HeaderHasControl(h, Control::C8);
      cut.push_back({p, magazine, HeaderPageNumber(h), HeaderSubPageIndex(h),
                     HeaderHasControl(h, Control::C11), c6 ? HeaderHasControl(h, Control::C4) || !c8 : !c8,
                     !c6 && c8, {}, {}});
      continue;
    }
    if (cut.empty() || number == 29) continue;  // before the first header; X/29 is never used
    EXPECT_LT(number, 30) << "premise: no service data in these recordings";
    Transmission& t = cut.back();
    EXPECT_EQ(magazine, t.magazine) << "premise: no interleaving";
    if (number <= 25) {
      EXPECT_TRUE(AllOddParity(p, 2)) << "premise: clean rows";
      EXPECT_TRUE(t.displayRows.emplace(number, p).second) << "premise: one copy per row";
    } else {
      const int code = DesignationCode(p.data());
      const bool valid = number == 27 && code < 4 ? IsLinkPacketValid(p.data())
                                                  : IsTripletPacketValid(p.data());
      if (!valid) continue;  // a few recovered data packets are not clean: dropped
      EXPECT_TRUE(t.dataRows.emplace((number - 26) * 16 + code, p).second)
          << "premise: one copy per data packet";
    }
  }
  return cut;
}

bool EndedLater(const std::vector<Transmission>& cut, size_t i) {
  for (size_t j = i + 1; j < cut.size(); ++j) {
    if (cut[i].serial || cut[j].magazine == cut[i].magazine) return true;
  }
  return false;
}

ServiceModel BuildModel(const std::vector<Packet>& packets) {
  const std::vector<Transmission> cut = CutAtHeaders(packets);
  ServiceModel model;
  for (size_t i = 0; i < cut.size(); ++i) {
    const Transmission& t = cut[i];
    const bool hasRows = !t.displayRows.empty() && t.displayRows.begin()->first <= 24;
    if (t.page == 0xFF || !hasRows || !EndedLater(cut, i)) continue;
    PageModel& page = model[{t.magazine, t.page}];
    if (t.index < page.last) {
      page.subPages.erase(page.subPages.upper_bound(page.last), page.subPages.end());
    }
    SubPageModel& sub = page.subPages[t.index];
    if (t.wipes) sub.displayRows.clear();
    const bool hasHeader = sub.header[0] != 0 || sub.header[1] != 0;
    const int first = t.headerUpdate && hasHeader ? 2 : 0;
    std::copy(t.header.begin() + first, t.header.end(), sub.header.begin() + first);
    for (const auto& [row, p] : t.displayRows) sub.displayRows[row] = p;
    sub.dataRows = t.dataRows;
    page.last = t.index;
  }
  return model;
}

PageRecord ExpectedRecord(const SubPageModel& sub) {
  PageRecord r = ClearedRecord();
  std::memcpy(r.Header, sub.header.data(), kPacketSize);
  for (const auto& [row, p] : sub.displayRows) PlaceRow(r, p);
  for (const auto& [slot, p] : sub.dataRows) PlaceRow(r, p);
  return r;
}

// ---- The recordings against the model ---------------------------------------------------

class RecordedService : public EngineTest, public testing::WithParamInterface<const char*> {
 protected:
  // Feeds the whole recording as station 0 and returns its model.
  ServiceModel FeedRecording(const std::string& path) {
    const std::vector<Packet> packets = ReadT42(path);
    FeedInFrames(engine, packets, kCaptureFrame);
    return BuildModel(packets);
  }
};

TEST_P(RecordedService, CacheHoldsWhatTheReferenceModelSays) {
  TTX_REQUIRE_SHARED_DATA(path, GetParam());
  const ServiceModel model = FeedRecording(path);
  ASSERT_FALSE(model.empty());

  int pages = 0, slots = 0, subPages = 0;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int number = 0; number < 256; ++number) {
      SCOPED_TRACE(testing::Message() << "page " << magazine << "/" << std::hex << number);
      const auto found = model.find({magazine, number});
      const int expectedSlots = found == model.end() ? 0 : found->second.subPages.rbegin()->first + 1;
      ASSERT_EQ(NumSubPages(magazine, number), expectedSlots);
      if (found == model.end()) continue;
      ++pages;
      slots += expectedSlots;
      for (int index = 0; index < expectedSlots; ++index) {
        SCOPED_TRACE(testing::Message() << "index " << std::dec << index);
        const auto sub = found->second.subPages.find(index);
        const auto record = Retrieve(magazine, number, index);
        ASSERT_EQ(record.has_value(), sub != found->second.subPages.end());
        if (!record) continue;
        ++subPages;
        const PageRecord expected = ExpectedRecord(sub->second);
        ASSERT_EQ(FirstDifference(*record, expected), "");
      }
    }
  }
  RecordProperty("pages", pages);
  RecordProperty("slots", slots);
  RecordProperty("subpages", subPages);
}

INSTANTIATE_TEST_SUITE_P(Archives, RecordedService, testing::Values(kBbc2, kItv),
                         [](const testing::TestParamInfo<const char*>& archive) {
                           return std::string(archive.param == kBbc2 ? "BBC2_1984" : "ITV_1989");
                         });

// Bytes 10-41 of a header without parity bits.
std::string HeaderText(const PageRecord& page) { return RowText(page.Header).substr(8); }

TEST_F(EngineTest, RecordedItvIndexPage) {
  TTX_REQUIRE_SHARED_DATA(path, kItv);
  FeedInFrames(engine, ReadT42(path), kCaptureFrame);
  // Page 100 rotates through subcodes 2, 3, 1.
  EXPECT_EQ(NumSubPages(1, 0x00), 3);
  const auto second = Retrieve(1, 0x00, 1);
  const auto third = Retrieve(1, 0x00, 2);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(HeaderText(*second), "ORACLE 100 Sat14 Jan\x03" "ITV 2132:38");
  EXPECT_NE(RowText(second->Display[5]).find("Gunners crush Everton"), std::string::npos);
  EXPECT_NE(RowText(third->Display[5]).find("Move in to Park Avenue!"), std::string::npos);
  EXPECT_NE(RowText(third->Display[9]).find("NEWS .........\x02" "101"), std::string::npos);
}

TEST_F(EngineTest, RecordedBbc2IndexPage) {
  TTX_REQUIRE_SHARED_DATA(path, kBbc2);
  FeedInFrames(engine, ReadT42(path), kCaptureFrame);
  EXPECT_EQ(NumSubPages(2, 0x00), 1);
  const auto page = Retrieve(2, 0x00, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(HeaderText(*page), "CEEFAX 200  Tue 29 May \x03" "21:17/22");
  EXPECT_NE(RowText(page->Display[6]).find("News.........201"), std::string::npos);
  EXPECT_NE(RowText(page->Display[10]).find("Sport........230"), std::string::npos);
  // Every page of this service is in magazine 2 and serially transmitted.
  for (int magazine : {0, 1, 3, 4, 5, 6, 7}) {
    for (int number = 0; number < 256; ++number) ASSERT_EQ(NumSubPages(magazine, number), 0);
  }
}

// ---- Split the frames anywhere ---------------------------------------------------------------

struct SplitSource {
  const char* name;
  const char* recording;  // null: the synthetic service
};

class FrameSplitting : public testing::TestWithParam<SplitSource> {};

TEST_P(FrameSplitting, AnySplitGivesTheSameCacheAndEvents) {
  std::vector<Packet> packets;
  if (GetParam().recording) {
    TTX_REQUIRE_SHARED_DATA(path, GetParam().recording);
    packets = ReadT42(path);
  } else {
    packets = SyntheticService();
  }
  auto feed = [&packets](size_t frameSize, std::string& snapshot, std::vector<PostedEvent>& posted) {
    RecordingEvents events;
    TeletextEngine engine(events);
    engine.SetCurrentStation(0);
    FeedInFrames(engine, packets, frameSize);
    snapshot = CacheSnapshot(engine, 0);
    posted = events.All();
  };
  std::string whole;
  std::vector<PostedEvent> wholeEvents;
  feed(packets.size(), whole, wholeEvents);
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(wholeEvents.empty());

  for (size_t frameSize : {1, 2, 7, 20, 29, 30, 900}) {
    SCOPED_TRACE(testing::Message() << "frames of " << frameSize);
    std::string split;
    std::vector<PostedEvent> splitEvents;
    feed(frameSize, split, splitEvents);
    EXPECT_TRUE(split == whole) << "caches differ";
    EXPECT_TRUE(splitEvents == wholeEvents) << "events differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, FrameSplitting,
                         testing::Values(SplitSource{"Synthetic", nullptr},
                                         SplitSource{"BBC2_1984", kBbc2},
                                         SplitSource{"ITV_1989", kItv}),
                         CaseName());

}  // namespace
}  // namespace ttxtest
