// Page sinks in the cache: what AdvisePage registers where, what a commit
// posts for them, and what the notification thread can copy out, also after
// pruning and ClearCache have removed lists.
#include <gtest/gtest.h>

#include <vector>

#include "EngineTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Distinct sink references; the cache never looks behind them.
int gSinkA, gSinkB, gSinkC;
// kSinkC is registered by no test here, so it serves as the unknown sink in removal and membership
// checks and as the filler in the list helpers below.
SinkRef const kSinkA = &gSinkA;
SinkRef const kSinkB = &gSinkB;
SinkRef const kSinkC = &gSinkC;

// The helpers take ints and cast them to uint8_t at the call, so case tables can hold 8 or 255 as
// magazines; engine, events, Transmit and NumSubPages come from EngineTest.
class PageSinks : public EngineTest {
 protected:
  // Starting from {kSinkC} means an expected Sinks{} proves that CopyPageSinks cleared the output,
  // also when the station or page has no list.
  std::vector<SinkRef> PageList(int magazine, int page, int16_t channel = 0) {
    std::vector<SinkRef> out{kSinkC};  // replaced, not appended to
    engine.CopyPageSinks(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), out);
    return out;
  }
  // Same check for the subpage list: a slot that never existed or was pruned must still yield an
  // empty vector, not the filler.
  std::vector<SinkRef> SubPageList(int magazine, int page, int subPage, int16_t channel = 0) {
    std::vector<SinkRef> out{kSinkC};
    engine.CopySubPageSinks(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                            static_cast<uint8_t>(subPage), out);
    return out;
  }
  // ASSERT_EQ inside a void helper only returns from the helper, so a failed registration marks
  // the test failed while the calling test body keeps running.
  void Advise(int magazine, int page, int subPage, SinkRef sink, int16_t channel = 0) {
    ASSERT_EQ(engine.AddPageSink(channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                                 static_cast<uint8_t>(subPage), sink),
              EngineResult::Ok);
  }
  // Keeps only the three events that page sinks cause, in posting order, so tests can compare the
  // exact sequence and ignore any other events the recorder holds.
  std::vector<PostedEvent> PageEvents() const {
    std::vector<PostedEvent> found;
    for (const PostedEvent& e : events.All()) {
      if (e.event == EngineEvent::PageChanged || e.event == EngineEvent::SubPageChanged ||
          e.event == EngineEvent::NumSubPagesChanged) {
        found.push_back(e);
      }
    }
    return found;
  }
};

using Sinks = std::vector<SinkRef>;
using Events = std::vector<PostedEvent>;

TEST_F(PageSinks, WithoutSinksACommitPostsNoPageEvents) {
  Transmit({.magazine = 1, .page = 0x23, .subcode = 1}, {{1, "ROW"}});
  EXPECT_TRUE(PageEvents().empty());
}

TEST_F(PageSinks, PageSinkHearsNewSlotsAndEveryChange) {
  Advise(1, 0x23, 0, kSinkA);  // before any packet: creates the page, no slot
  EXPECT_EQ(NumSubPages(1, 0x23), 0);
  PageRecord record;
  uint8_t subPage = 0;
  // Registration alone stores no slot, so asking for slot 0 finds nothing.
  EXPECT_EQ(engine.GetTeletextPage(0, 1, 0x23, subPage, record, 0), EngineResult::NotFound);

  Transmit({.magazine = 1, .page = 0x23, .subcode = 1}, {{1, "ROW"}});
  Transmit({.magazine = 1, .page = 0x23, .subcode = 1}, {{1, "ROW"}});
  Transmit({.magazine = 1, .page = 0x23, .subcode = 2}, {{1, "ROW"}});
  // Keys name the slot, not the subcode: subcode 1 lands in slot 0 and subcode 2 in slot 1. A new
  // slot posts NumSubPagesChanged before PageChanged, and the repeated subcode 1 posts only
  // PageChanged.
  const uint32_t first = PackPageKey(0, 1, 0x23, 0), second = PackPageKey(0, 1, 0x23, 1);
  EXPECT_EQ(PageEvents(), (Events{{EngineEvent::NumSubPagesChanged, first, 0},
                                  {EngineEvent::PageChanged, first, 0},
                                  {EngineEvent::PageChanged, first, 0},
                                  {EngineEvent::NumSubPagesChanged, second, 0},
                                  {EngineEvent::PageChanged, second, 0}}));
}

// Subcode 4 creates slot 3 only after kSinkA was registered, so kSinkA reaches just the page list
// and no SubPageChanged is posted; kSinkB, registered once slot 3 exists, lands in both lists.
TEST_F(PageSinks, SubPageSinkOnlyWhenTheSubPageExistedAtRegistration) {
  Advise(4, 0x56, 3, kSinkA);
  Transmit({.magazine = 4, .page = 0x56, .subcode = 4}, {{1, "ROW"}});
  EXPECT_EQ(SubPageList(4, 0x56, 3), Sinks{});
  EXPECT_TRUE(events.Of(EngineEvent::SubPageChanged).empty());

  Advise(4, 0x56, 3, kSinkB);  // now the subpage exists
  events.Clear();
  Transmit({.magazine = 4, .page = 0x56, .subcode = 4}, {{1, "ROW"}});
  // With a subpage sink present, the commit posts SubPageChanged first and then PageChanged, both
  // keyed to slot 3.
  const uint32_t key = PackPageKey(0, 4, 0x56, 3);
  EXPECT_EQ(PageEvents(), (Events{{EngineEvent::SubPageChanged, key, 0},
                                  {EngineEvent::PageChanged, key, 0}}));
  EXPECT_EQ(SubPageList(4, 0x56, 3), Sinks{kSinkB});
  // The page list keeps registration order: kSinkA from the first Advise, then kSinkB.
  EXPECT_EQ(PageList(4, 0x56), (Sinks{kSinkA, kSinkB}));
}

// Key bytes from high to low are slot, page, magazine and station: 0x00A1002C is slot 0, page
// 0xA1, magazine 0 and 300 & 0xFF = 0x2C. The large subcode still lands in slot 0.
TEST_F(PageSinks, KeyCarriesTheStationsLowByte) {
  engine.SetCurrentStation(300);
  Advise(0, 0xA1, 0, kSinkA, 300);
  Transmit({.magazine = 0, .page = 0xA1, .subcode = 0x3F7F}, {{1, "ROW"}});
  EXPECT_EQ(events.Of(EngineEvent::PageChanged),
            (Events{{EngineEvent::PageChanged, 0x00A1002Cu, 0}}));
}

// Negative channels and magazines of 8 or more are rejected, and the copy for the same arguments
// must come back empty; the result of the RemovePageSink call is not checked.
TEST_F(PageSinks, BadArgumentsRegisterNothing) {
  struct Case {
    const char* name;
    int16_t channel;
    int magazine;
  } cases[] = {{"ChannelMinusOne", -1, 1}, {"ChannelMinusTwo", -2, 1}, {"Magazine8", 0, 8},
               {"Magazine255", 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine.AddPageSink(c.channel, static_cast<uint8_t>(c.magazine), 0x10, 0, kSinkA),
              EngineResult::BadArgument);
    EXPECT_EQ(PageList(c.magazine, 0x10, c.channel), Sinks{});
    engine.RemovePageSink(c.channel, static_cast<uint8_t>(c.magazine), 0x10, 0, kSinkA);
  }
}

// Duplicates are kept: three Advise calls give A, B, A, and one removal of kSinkA drops only the
// first, which leaves B, A in both lists.
TEST_F(PageSinks, RemovalTakesTheFirstEqualEntryFromBothLists) {
  Transmit({.magazine = 2, .page = 0x22}, {{1, "ROW"}});
  Advise(2, 0x22, 0, kSinkA);
  Advise(2, 0x22, 0, kSinkB);
  Advise(2, 0x22, 0, kSinkA);
  EXPECT_EQ(PageList(2, 0x22), (Sinks{kSinkA, kSinkB, kSinkA}));

  engine.RemovePageSink(0, 2, 0x22, 0, kSinkA);
  EXPECT_EQ(PageList(2, 0x22), (Sinks{kSinkB, kSinkA}));
  EXPECT_EQ(SubPageList(2, 0x22, 0), (Sinks{kSinkB, kSinkA}));

  // Unknown sinks, pages, subpages and stations change nothing.
  engine.RemovePageSink(0, 2, 0x22, 0, kSinkC);
  engine.RemovePageSink(0, 2, 0x23, 0, kSinkB);
  engine.RemovePageSink(7, 2, 0x22, 0, kSinkB);
  EXPECT_EQ(PageList(2, 0x22), (Sinks{kSinkB, kSinkA}));

  // A subpage that is gone: the page list still loses the sink.
  engine.RemovePageSink(0, 2, 0x22, 9, kSinkB);
  // Removing with the missing slot 9 took kSinkB from the page list only, so the two lists now
  // differ: A against B, A.
  EXPECT_EQ(PageList(2, 0x22), Sinks{kSinkA});
  EXPECT_EQ(SubPageList(2, 0x22, 0), (Sinks{kSinkB, kSinkA}));
}

// Subpage 5 does not exist, so kSinkB lands in the page list alone. The Has queries must reflect
// removals and ClearCache at the moment they run.
TEST_F(PageSinks, MembershipFollowsTheListsAsTheyAreNow) {
  Transmit({.magazine = 2, .page = 0x22}, {{1, "ROW"}});
  Advise(2, 0x22, 0, kSinkA);
  Advise(2, 0x22, 5, kSinkB);  // no subpage 5: the page list only
  struct Case {
    const char* name;
    int16_t channel;
    int page, subPage;  // subPage -1: the page list
    SinkRef sink;
    bool listed;
  };
  auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const uint8_t page = static_cast<uint8_t>(c.page);
      // A negative subPage in the table selects HasPageSink; any other value is cast to a slot
      // number for HasSubPageSink.
      const bool listed = c.subPage < 0
                              ? engine.HasPageSink(c.channel, 2, page, c.sink)
                              : engine.HasSubPageSink(c.channel, 2, page, static_cast<uint8_t>(c.subPage), c.sink);
      EXPECT_EQ(listed, c.listed);
    }
  };
  check({{"PageListA", 0, 0x22, -1, kSinkA, true},
         {"PageListB", 0, 0x22, -1, kSinkB, true},
         {"SubPageListA", 0, 0x22, 0, kSinkA, true},
         {"SubPageListB", 0, 0x22, 0, kSinkB, false},
         {"MissingSubPage", 0, 0x22, 5, kSinkB, false},
         {"UnknownSink", 0, 0x22, -1, kSinkC, false},
         {"OtherPage", 0, 0x23, -1, kSinkA, false},
         {"OtherStation", 7, 0x22, -1, kSinkA, false},
         {"NoStation", -1, 0x22, -1, kSinkA, false}});

  engine.RemovePageSink(0, 2, 0x22, 0, kSinkA);
  check({{"RemovedFromPage", 0, 0x22, -1, kSinkA, false},
         {"RemovedFromSubPage", 0, 0x22, 0, kSinkA, false},
         {"OtherStays", 0, 0x22, -1, kSinkB, true}});
  // Clearing station 0 removes even kSinkB, which no removal touched.
  ASSERT_TRUE(engine.ClearCache(0));
  check({{"ClearedWithTheCache", 0, 0x22, -1, kSinkB, false}});
}

// Slot 4 holds subcode 5 when kSinkA is registered there. After the next four commits the page
// keeps three slots, and the slot-4 list is gone while the page list still has kSinkA.
TEST_F(PageSinks, PruningDropsTheSubPageListsItDeletes) {
  for (int subcode = 1; subcode <= 5; ++subcode) {
    Transmit({.magazine = 3, .page = 0x30, .subcode = subcode}, {{1, "ROW"}});
  }
  Advise(3, 0x30, 4, kSinkA);
  for (int subcode : {1, 2, 3, 1}) {
    Transmit({.magazine = 3, .page = 0x30, .subcode = subcode}, {{1, "ROW"}});
  }
  EXPECT_EQ(NumSubPages(3, 0x30), 3);
  EXPECT_EQ(SubPageList(3, 0x30, 4), Sinks{});
  EXPECT_EQ(PageList(3, 0x30), Sinks{kSinkA});

  // Subpage 5 comes back as a new object without the old registration.
  events.Clear();
  // The page-level kSinkA is why the re-created slot still posts exactly one NumSubPagesChanged;
  // the missing SubPageChanged shows the old slot registration did not carry over.
  Transmit({.magazine = 3, .page = 0x30, .subcode = 5}, {{1, "ROW"}});
  EXPECT_TRUE(events.Of(EngineEvent::SubPageChanged).empty());
  EXPECT_EQ(events.Of(EngineEvent::NumSubPagesChanged).size(), 1u);
}

// ClearCache(-1) also drops the station 0 lists. A commit right after it posts nothing, and one
// new Advise on the existing slot brings both events back.
TEST_F(PageSinks, ClearCacheDropsTheListsUntilRegisteredAgain) {
  Transmit({.magazine = 1, .page = 0x00}, {{1, "ROW"}});
  Advise(1, 0x00, 0, kSinkA);
  ASSERT_TRUE(engine.ClearCache(-1));
  EXPECT_EQ(PageList(1, 0x00), Sinks{});
  EXPECT_EQ(SubPageList(1, 0x00, 0), Sinks{});

  events.Clear();
  Transmit({.magazine = 1, .page = 0x00}, {{1, "ROW"}});
  EXPECT_TRUE(PageEvents().empty());
  Advise(1, 0x00, 0, kSinkA);
  Transmit({.magazine = 1, .page = 0x00}, {{1, "ROW"}});
  EXPECT_EQ(PageEvents().size(), 2u);  // SubPageChanged and PageChanged
}

// Lists are kept per station: kSinkA and kSinkB on the same magazine and page stay apart, and
// station 5 has none.
TEST_F(PageSinks, ListsOfOtherStationsAreSeparate) {
  Advise(1, 0x00, 0, kSinkA, 0);
  Advise(1, 0x00, 0, kSinkB, 4);
  EXPECT_EQ(PageList(1, 0x00, 0), Sinks{kSinkA});
  EXPECT_EQ(PageList(1, 0x00, 4), Sinks{kSinkB});
  EXPECT_EQ(PageList(1, 0x00, 5), Sinks{});
}

}  // namespace
}  // namespace ttxtest
