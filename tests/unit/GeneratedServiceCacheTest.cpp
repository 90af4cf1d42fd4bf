// The generated service through the engine: every subpage the generator
// put on air whole is retrievable with exactly what was sent, nothing else
// is cached, and the last 8/30 is the stored service data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "EngineTestSupport.h"
#include "ServiceModel.h"
#include "ServiceTransmitter.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Sixty seconds of fields, enough for the generator to put every subpage and caption on air.
constexpr int64_t kFields = 3000;  // 60 s at 50 fields: every subpage and caption goes out
// Passed to the transmitter as its start time.
constexpr int64_t kStartTime = 1105142370;

// The bool parameter chooses serial or parallel transmission.
class GeneratedServiceCache : public EngineTest, public testing::WithParamInterface<bool> {};

TEST_P(GeneratedServiceCache, HoldsEverySubPageSentWithItsContent) {
  const gen::Service service = gen::BuildService({.seed = 3, .station = "ROUND"});
  gen::CServiceTransmitter transmitter(service, {.serial = GetParam(), .packetsPerField = 20,
                                                 .startTime = kStartTime});
  std::vector<Packet> field;
  Packet lastServiceData{};
  // Each field is fed to the engine as it is made, and the last magazine-0 packet 30 is kept;
  // magazine 0 is the 8 of 8/30.
  for (int64_t i = 0; i < kFields; ++i) {
    transmitter.NextField(field);
    Send(field);
    for (const Packet& p : field) {
      if (PacketMagazine(p.data()) == 0 && PacketNumber(p.data()) == 30) lastServiceData = p;
    }
  }

  // Delivered maps each subpage the generator sent whole, keyed by magazine, page and index, to
  // its header and packets.
  const std::map<gen::SubPageKey, gen::SentSubPage>& delivered = transmitter.Delivered();
  ASSERT_FALSE(delivered.empty());
  size_t cached = 0;
  // Checks every subpage slot the engine reports for magazines 0 to 7 and pages 0 to 254.
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page < 255; ++page) {
      const int slots = NumSubPages(magazine, page);
      for (int index = 0; index < slots; ++index) {
        SCOPED_TRACE(gen::PageName(magazine, page) + " index " + std::to_string(index));
        const auto record = Retrieve(magazine, page, index);
        const auto sent = delivered.find({magazine, page, index});
        // A record must exist exactly when that subpage was delivered whole.
        ASSERT_EQ(record.has_value(), sent != delivered.end());
        if (!record) continue;
        ++cached;
        // The expected record is a cleared record with the sent header and packets placed into it.
        PageRecord expected = ClearedRecord();
        PlaceRow(expected, sent->second.header);
        for (const Packet& p : sent->second.packets) PlaceRow(expected, p);
        ASSERT_EQ(FirstDifference(*record, expected), "");
      }
    }
  }
  // An equal count shows that every delivered subpage lay in a slot this scan visited.
  EXPECT_EQ(cached, delivered.size());

  uint8_t row[kPacketSize];
  // The stored service data must equal the last 8/30 packet byte for byte.
  ASSERT_EQ(engine.GetServiceData(0, 0, 30, 0, row), EngineResult::Ok);
  EXPECT_EQ(0, std::memcmp(row, lastServiceData.data(), kPacketSize));
}

INSTANTIATE_TEST_SUITE_P(Transmission, GeneratedServiceCache, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& serial) {
                           return serial.param ? std::string("Serial") : std::string("Parallel");
                         });

}  // namespace
}  // namespace ttxtest
