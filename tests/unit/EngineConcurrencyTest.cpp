// The engine's locks under load: a packet thread, client threads reading,
// clearing and registering sinks, and a notification thread copying sink
// lists out, all at once.  Natively this checks that nothing breaks; in
// the thread-sanitizer build it checks that nothing races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Counts posts from any thread.
class CountingEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent, uint32_t, int32_t) override { posted.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> posted{0};
};

TEST(EngineConcurrency, ClientsAndNotificationsRunBesideThePacketThread) {
  CountingEvents events;
  std::atomic<int> reloads{0};
  TeletextEngine engine(events, {.log = {}, .stationReload = [&reloads] { ++reloads; }});
  engine.SetCurrentStation(0);
  const std::vector<Packet> service = SyntheticService();
  std::atomic<bool> done{false};
  int sink = 0;
  // gtest assertions are not thread-safe in every build: the threads count
  // what they find wrong and the test checks the counts.
  std::atomic<int> wrongPage{0}, wrongCount{0}, wrongSink{0}, refusedSink{0};

  std::thread packets([&] {
    for (int round = 0; round < 200; ++round) FeedInFrames(engine, service, 20);
    done = true;
  });
  std::thread reader([&] {
    PageRecord page;
    uint8_t row[kPacketSize];
    while (!done) {
      for (int number : {0x00, 0x10, 0x11, 0x33}) {
        uint8_t subPage = 1;
        const int magazine = number == 0x33 ? 3 : number == 0 ? 1 : 2;
        if (engine.GetTeletextPage(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(number),
                                   subPage, page, 0) == EngineResult::Ok) {
          if (HeaderPageNumber(page.Header) != number) ++wrongPage;
        }
        uint8_t count = 0;
        engine.GetNumSubPages(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(number), count);
        if (count > 3) ++wrongCount;
      }
      engine.GetHeaderRow(1, row);
      engine.GetServiceData(0, 0, 30, 1, row);
    }
  });
  std::thread advisor([&] {
    std::vector<SinkRef> copied;
    while (!done) {
      if (engine.AddPageSink(0, 1, 0x00, 1, &sink) != EngineResult::Ok) ++refusedSink;
      engine.CopyPageSinks(0, 1, 0x00, copied);
      engine.CopySubPageSinks(0, 1, 0x00, 1, copied);
      for (SinkRef s : copied) wrongSink += s != &sink;
      engine.RemovePageSink(0, 1, 0x00, 1, &sink);
    }
  });
  std::thread clearer([&] {
    for (int i = 0; !done; ++i) {
      engine.ClearCache(-1);
      engine.SetIgnoreUpdate(i % 2 == 0);
      if (i % 3 == 0) engine.ResetAssembly();
      std::this_thread::yield();
    }
  });
  for (std::thread* t : {&packets, &reader, &advisor, &clearer}) t->join();
  EXPECT_EQ(wrongPage, 0);
  EXPECT_EQ(wrongCount, 0);
  EXPECT_EQ(wrongSink, 0);
  EXPECT_EQ(refusedSink, 0);

  // The engine still works as before.
  FeedInFrames(engine, service, 20);
  PageRecord page;
  uint8_t subPage = 0;
  EXPECT_EQ(engine.GetTeletextPage(0, 3, 0x33, subPage, page, -1), EngineResult::Ok);
  EXPECT_GT(events.posted.load(), 0);
}

}  // namespace
}  // namespace ttxtest
