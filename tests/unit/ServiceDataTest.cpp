// Service data through the engine: which packets 30 and 31 are stored,
// where, what is posted for them, and what GetServiceData answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EngineTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// One parameterised case: a service packet addressed by magazine, packet number and designation
// code, optionally with one byte overwritten, and whether the engine must keep it.
struct StoreCase {
  const char* name;
  int magazine, packetNumber, designationCode;
  int corruptAt;  // byte replaced by `corruption`, or -1
  uint8_t corruption;
  // True when GetServiceData must answer Ok with the packet's own bytes afterwards; false when it
  // must answer NotFound.
  bool stored;
};

constexpr uint8_t kParityError = 0x41;  // 'A' without its parity bit
constexpr uint8_t kBadHamming = 0x01;   // two bits from any Hamming 8/4 code byte

class ServiceDataStore : public EngineTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(ServiceDataStore, StoresWhatPassesItsTest) {
  const StoreCase& c = GetParam();
  Packet packet = ServicePacket(c.magazine, c.packetNumber, c.designationCode);
  if (c.corruptAt >= 0) packet[c.corruptAt] = c.corruption;
  // The station is set before sending, so a kept row has to come back under channel 3.
  engine.SetCurrentStation(3);
  Send({packet});

  uint8_t row[kPacketSize];
  // The 0xA5 fill lets a refused lookup prove it wrote nothing: the later check on row[0] still
  // sees the fill value.
  std::memset(row, 0xA5, sizeof row);
  const EngineResult result =
      engine.GetServiceData(3, static_cast<uint8_t>(c.magazine), static_cast<uint8_t>(c.packetNumber),
                            static_cast<uint8_t>(c.designationCode), row);
  EXPECT_EQ(result, c.stored ? EngineResult::Ok : EngineResult::NotFound);
  if (c.stored) {
    EXPECT_EQ(0, std::memcmp(row, packet.data(), kPacketSize));
    // A kept packet posts exactly one ServiceDataChanged event, whose key packs station, magazine,
    // packet number and designation code, with 0 as its last field.
    EXPECT_EQ(events.Of(EngineEvent::ServiceDataChanged),
              (std::vector<PostedEvent>{
                  {EngineEvent::ServiceDataChanged,
                   PackServiceDataKey(3, c.magazine, c.packetNumber, c.designationCode), 0}}));
  } else {
    EXPECT_EQ(row[0], 0xA5);
    // A refused packet must post no event of any kind, not just no ServiceDataChanged.
    EXPECT_TRUE(events.All().empty());
  }
}

// Per this table, only magazine-0 packet 30 with codes 0 to 3 is tested. Codes 0 and 1 reject a
// bad Hamming byte 5 or a parity error in bytes 22 to 41, but ignore bytes 9 and 21. Codes 2 and 3
// also reject bad Hamming in bytes 9 and 21. Codes 4 and 15, other magazines and packet 31 are
// kept whatever byte is corrupted.
INSTANTIATE_TEST_SUITE_P(
    Packets, ServiceDataStore,
    testing::Values(
        StoreCase{"Format1Good", 0, 30, 0, -1, 0, true},
        StoreCase{"Format1Code1Good", 0, 30, 1, -1, 0, true},
        StoreCase{"Format1BadInitialPageByte", 0, 30, 0, 5, kBadHamming, false},
        StoreCase{"Format1ParityErrorInStatusFirst", 0, 30, 0, 22, kParityError, false},
        StoreCase{"Format1ParityErrorInStatusLast", 0, 30, 1, 41, kParityError, false},
        StoreCase{"Format1Byte9NotTested", 0, 30, 0, 9, kBadHamming, true},
        StoreCase{"Format1Byte21NotTested", 0, 30, 1, 21, kParityError, true},
        StoreCase{"Format2Good", 0, 30, 2, -1, 0, true},
        StoreCase{"Format2BadByte9", 0, 30, 2, 9, kBadHamming, false},
        StoreCase{"Format2BadByte21", 0, 30, 3, 21, kBadHamming, false},
        StoreCase{"Format2ParityErrorInStatus", 0, 30, 3, 30, kParityError, false},
        StoreCase{"Packet8_30Code4NotTested", 0, 30, 4, 22, kParityError, true},
        StoreCase{"Packet8_30Code15NotTested", 0, 30, 15, 9, kBadHamming, true},
        StoreCase{"Packet1_30NotTested", 1, 30, 0, 22, kParityError, true},
        StoreCase{"Packet7_30NotTested", 7, 30, 2, 9, kBadHamming, true},
        StoreCase{"Packet8_31NotTested", 0, 31, 0, 22, kParityError, true},
        StoreCase{"Packet5_31NotTested", 5, 31, 9, 3, kBadHamming, true}),
    CaseName());

// Each accepted packet posts its own event, even an exact repeat. The row holds whichever packet
// came last.
TEST_F(EngineTest, EveryAcceptedPacketReplacesTheRowAndIsPosted) {
  Packet first = ServicePacket(2, 31, 5);
  Packet second = first;
  // Odd parity keeps byte 30 a valid character, so the changed packet still passes and replaces
  // the row.
  second[30] = WithOddParity('Z');
  Send({first, first, second});

  uint8_t row[kPacketSize];
  ASSERT_EQ(engine.GetServiceData(0, 2, 31, 5, row), EngineResult::Ok);
  EXPECT_EQ(0, std::memcmp(row, second.data(), kPacketSize));
  EXPECT_EQ(events.Of(EngineEvent::ServiceDataChanged).size(), 3u);
}

TEST_F(EngineTest, ServiceDataOfOneAddressLeavesTheOthersAlone) {
  Send({ServicePacket(0, 30, 0)});
  uint8_t row[kPacketSize];
  // Walks all 256 addresses of packets 30 and 31 (8 magazines times 16 codes) except the one
  // stored, so 255 lookups must miss.
  for (int packet : {30, 31}) {
    for (int magazine = 0; magazine < 8; ++magazine) {
      for (int code = 0; code < 16; ++code) {
        if (packet == 30 && magazine == 0 && code == 0) continue;
        SCOPED_TRACE(testing::Message() << packet << "/" << magazine << "/" << code);
        EXPECT_EQ(engine.GetServiceData(0, static_cast<uint8_t>(magazine), static_cast<uint8_t>(packet),
                                        static_cast<uint8_t>(code), row),
                  EngineResult::NotFound);
      }
    }
  }
}

TEST_F(EngineTest, GetServiceDataOutsideTheRowsFindsNothing) {
  // The same packet is stored under stations 0 and 1, so each refused case below is out of range
  // in only one argument.
  Send({ServicePacket(0, 30, 0)});
  engine.SetCurrentStation(1);
  Send({ServicePacket(0, 30, 0)});
  struct Case {
    const char* name;
    int16_t channel;
    int magazine, packet, code;
  } cases[] = {{"Packet29", 0, 0, 29, 0},         {"Packet32", 0, 0, 32, 0},
               {"Packet0", 0, 0, 0, 0},           {"Magazine8", 0, 8, 30, 0},
               {"DesignationCode16", 0, 0, 30, 16}, {"ChannelMinusOne", -1, 0, 30, 0},
               {"NeverReceivedStation", 2, 0, 30, 0}, {"BeyondStations", 900, 0, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t row[kPacketSize];
    std::memset(row, 0xA5, sizeof row);
    EXPECT_EQ(engine.GetServiceData(c.channel, static_cast<uint8_t>(c.magazine),
                                    static_cast<uint8_t>(c.packet), static_cast<uint8_t>(c.code), row),
              EngineResult::NotFound);
    EXPECT_EQ(row[0], 0xA5);
  }
  // Both stored rows must still be found. This shows the misses come from the bad arguments, not
  // from an empty store.
  uint8_t row[kPacketSize];
  EXPECT_EQ(engine.GetServiceData(0, 0, 30, 0, row), EngineResult::Ok);
  EXPECT_EQ(engine.GetServiceData(1, 0, 30, 0, row), EngineResult::Ok);
}

TEST_F(EngineTest, UncorrectableDesignationCodeIsDropped) {
  Packet packet = ServicePacket(1, 31, 0);
  // An unreadable designation code byte makes the whole packet count as refused: nothing is posted
  // for it.
  packet[2] = 0x01;
  Send({packet});
  EXPECT_TRUE(events.All().empty());
}

}  // namespace
}  // namespace ttxtest
