// The broadcast clock: decoding the date and time of packet 8/30 format 1,
// and the one-shot request that sets the PC's clock through a clock setter
// (here one that records: no test sets the machine's clock).
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <vector>

#include "BroadcastClock.h"
#include "Calendar.h"

namespace ttx {

// In namespace ttx so gtest finds it by argument-dependent lookup and prints times, also inside
// optionals.
void PrintTo(const UtcDateTime& t, std::ostream* os) {
  *os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second;
}

namespace {

using Row = uint8_t[kPacketSize];


void MakeRow(const std::array<uint8_t, 6>& bytes, Row& row) {
  // Every byte is a space except the six time bytes, copied to offsets 12 to 17.
  std::fill(std::begin(row), std::end(row), uint8_t{0x20});
  std::copy(bytes.begin(), bytes.end(), row + 12);
}

// Both digits plus one, tens in the high half and units in the low: 34 gives 0x45, 0 gives 0x11.
uint8_t Pair(int value) { return static_cast<uint8_t>((value / 10 + 1) << 4 | (value % 10 + 1)); }

// The bytes a transmitter sends for `time`; byte 12's high half is unused.
std::array<uint8_t, 6> Encode(const UtcDateTime& time) {
  // The date's Modified Julian Day is sent as a ten-thousands digit and two digit pairs, each plus
  // one. 2005-01-07 is day 53377, sent as 0x06, 0x44 (33), 0x88 (77).
  const int64_t mjd = DaysFromCivil(time.year, time.month, time.day) + kMjdOfUnixEpoch;
  return {static_cast<uint8_t>(mjd / 10000 + 1), Pair(static_cast<int>(mjd / 100 % 100)),
          Pair(static_cast<int>(mjd % 100)), Pair(time.hour), Pair(time.minute), Pair(time.second)};
}

// ---- decoding ----

struct DecodeCase {
  const char* name;
  std::array<uint8_t, 6> bytes;
  std::optional<UtcDateTime> expected;
};

class DecodeBroadcastTimeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBroadcastTimeTest, GivesTheUtcDateAndTimeOrNothing) {
  const DecodeCase& c = GetParam();
  Row row;
  MakeRow(c.bytes, row);
  // The optionals are compared, so a case expecting nothing fails if any time is decoded.
  EXPECT_EQ(DecodeBroadcastTime(row), c.expected);
}

// Nibbles 1 to 10 stand for digits 0 to 9: 0x01 0x11 0x11 is day 0, 1858-11-17, and 0x0A 0xAA 0xAA
// is day 99999. A nibble of 0 or above 10, or an hour past 23, or a minute or second past 59,
// rejects the row.
const DecodeCase kDecodeCases[] = {
    {"WorkedExample", {0x06, 0x44, 0x88, 0x23, 0x45, 0x67}, UtcDateTime{2005, 1, 7, 12, 34, 56}},
    {"Day45000", {0x05, 0x61, 0x11, 0x11, 0x11, 0x11}, UtcDateTime{1982, 1, 31, 0, 0, 0}},
    {"Day40587", {0x05, 0x16, 0x98, 0x11, 0x11, 0x11}, UtcDateTime{1970, 1, 1, 0, 0, 0}},
    {"LeapDay2000", {0x06, 0x27, 0x14, 0x11, 0x11, 0x11}, UtcDateTime{2000, 2, 29, 0, 0, 0}},
    {"DayZero", {0x01, 0x11, 0x11, 0x11, 0x11, 0x11}, UtcDateTime{1858, 11, 17, 0, 0, 0}},
    {"LastDayAndSecond", {0x0A, 0xAA, 0xAA, 0x34, 0x6A, 0x6A}, UtcDateTime{2132, 8, 31, 23, 59, 59}},
    {"FirstByteHighHalfUnused", {0xF6, 0x44, 0x88, 0x23, 0x45, 0x67}, UtcDateTime{2005, 1, 7, 12, 34, 56}},
    {"MjdDigitMinusOne", {0x00, 0x44, 0x88, 0x23, 0x45, 0x67}, std::nullopt},
    {"MjdDigitTen", {0x06, 0x4B, 0x88, 0x23, 0x45, 0x67}, std::nullopt},
    {"MjdLastDigitFifteen", {0x06, 0x44, 0x8F, 0x23, 0x45, 0x67}, std::nullopt},
    {"HourTwentyFour", {0x06, 0x44, 0x88, 0x35, 0x45, 0x67}, std::nullopt},
    {"HourTensBad", {0x06, 0x44, 0x88, 0x03, 0x45, 0x67}, std::nullopt},
    {"MinuteSixty", {0x06, 0x44, 0x88, 0x23, 0x71, 0x67}, std::nullopt},
    {"SecondSixty", {0x06, 0x44, 0x88, 0x23, 0x45, 0x71}, std::nullopt},
    {"SecondUnitsBad", {0x06, 0x44, 0x88, 0x23, 0x45, 0x6C}, std::nullopt},
    {"AllZero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, std::nullopt},
    {"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeBroadcastTimeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& c) { return c.param.name; });

// A decoded time is in range and is exactly what a transmitter sends for
// it: no byte can make the clock go anywhere the bytes do not say.
void ExpectDecodesOnlyWhatWasSent(const std::array<uint8_t, 6>& bytes) {
  Row row;
  MakeRow(bytes, row);
  const std::optional<UtcDateTime> time = DecodeBroadcastTime(row);
  // Rejected rows pass; only an accepted time is checked.
  if (!time) return;
  EXPECT_GE(time->month, 1);
  EXPECT_LE(time->month, 12);
  EXPECT_GE(time->day, 1);
  EXPECT_LE(time->day, 31);
  EXPECT_LE(time->hour, 23);
  EXPECT_LE(time->minute, 59);
  EXPECT_LE(time->second, 59);
  std::array<uint8_t, 6> sent = bytes;
  // Encode leaves the first byte's high half clear, so it is cleared before comparing. Any other
  // difference means a byte was accepted with a value it does not encode.
  sent[0] &= 0x0F;
  EXPECT_EQ(Encode(*time), sent);
}

TEST(DecodeBroadcastTime, EveryValueOfEveryByteDecodesOnlyWhatWasSent) {
  const std::array<uint8_t, 6> example = {0x06, 0x44, 0x88, 0x23, 0x45, 0x67};
  // Each position of the worked example takes all 256 values with the others unchanged: 6 × 256 =
  // 1536 rows.
  for (size_t position = 0; position < example.size(); ++position) {
    for (int value = 0; value < 256; ++value) {
      SCOPED_TRACE(testing::Message() << "byte " << 12 + position << " = " << value);
      std::array<uint8_t, 6> bytes = example;
      bytes[position] = static_cast<uint8_t>(value);
      ExpectDecodesOnlyWhatWasSent(bytes);
    }
  }
}

TEST(DecodeBroadcastTime, RandomRowsDecodeOnlyWhatWasSent) {
  // A fixed seed makes every run check the same rows.
  std::mt19937 random(830);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> digitNibble(0, 11);  // mostly digits, some just outside
  for (int i = 0; i < 100000; ++i) {
    std::array<uint8_t, 6> bytes;
    // Odd rows take any bytes. Even rows are built from nibbles 0 to 11, so most fields are digits
    // and the invalid 0 and 11 appear often.
    for (uint8_t& b : bytes)
      b = i % 2 ? static_cast<uint8_t>(byte(random))
                : static_cast<uint8_t>(digitNibble(random) << 4 | digitNibble(random));
    SCOPED_TRACE(testing::Message() << "row " << i);
    ExpectDecodesOnlyWhatWasSent(bytes);
    // Stops at the first failing row rather than report up to 100000.
    if (HasFailure()) return;
  }
}

// ---- the request ----

class RecordingClockSetter final : public IClockSetter {
 public:
  void SetClock(const UtcDateTime& time) override { times.push_back(time); }
  std::vector<UtcDateTime> times;
};

class ClockSynchronisationTest : public testing::Test {
 protected:
  ClockSynchronisationTest() {
    MakeRow({0x06, 0x44, 0x88, 0x23, 0x45, 0x67}, m_good);
    // m_bad is the worked example with hour 0x35, that is 24, which does not decode.
    MakeRow({0x06, 0x44, 0x88, 0x35, 0x45, 0x67}, m_bad);
  }

  const UtcDateTime kExample{2005, 1, 7, 12, 34, 56};
  Row m_good;
  Row m_bad;
  RecordingClockSetter m_setter;
  ClockSynchronisation m_sync;
};

TEST_F(ClockSynchronisationTest, WithoutARequestThePacketOnlyCountsAsReceived) {
  EXPECT_FALSE(m_sync.ServiceDataReceived());
  // Without a request the packet is only noted as received: false is returned and nothing is set.
  EXPECT_FALSE(m_sync.OnServiceData(&m_good, m_setter));
  EXPECT_TRUE(m_sync.ServiceDataReceived());
  EXPECT_TRUE(m_setter.times.empty());
}

TEST_F(ClockSynchronisationTest, ARequestSetsTheClockOnceFromTheNextPacket) {
  m_sync.Request();
  EXPECT_TRUE(m_sync.OnServiceData(&m_good, m_setter));
  EXPECT_FALSE(m_sync.Pending());
  // The request is used up, so a second packet sets nothing; a new Request sets the clock again.
  EXPECT_FALSE(m_sync.OnServiceData(&m_good, m_setter));
  EXPECT_EQ(m_setter.times, std::vector<UtcDateTime>{kExample});

  m_sync.Request();
  EXPECT_TRUE(m_sync.OnServiceData(&m_good, m_setter));
  EXPECT_EQ(m_setter.times.size(), 2u);
}

TEST_F(ClockSynchronisationTest, AFailedFetchOrADamagedPacketLeavesTheRequestForTheNext) {
  m_sync.Request();
  // A null packet, a failed fetch, still counts as received. Neither it nor the damaged row uses
  // up the request.
  EXPECT_FALSE(m_sync.OnServiceData(nullptr, m_setter));
  EXPECT_TRUE(m_sync.ServiceDataReceived());
  EXPECT_FALSE(m_sync.OnServiceData(&m_bad, m_setter));
  EXPECT_TRUE(m_sync.Pending());
  EXPECT_TRUE(m_setter.times.empty());

  EXPECT_TRUE(m_sync.OnServiceData(&m_good, m_setter));
  EXPECT_EQ(m_setter.times, std::vector<UtcDateTime>{kExample});
}

TEST_F(ClockSynchronisationTest, AStationReloadWaitsForThePacketAgainAndKeepsTheRequest) {
  m_sync.OnServiceData(&m_good, m_setter);
  m_sync.Request();
  // A reload forgets that the packet arrived but keeps the request pending.
  m_sync.OnStationReload();
  EXPECT_FALSE(m_sync.ServiceDataReceived());
  EXPECT_TRUE(m_sync.Pending());
}

}  // namespace
}  // namespace ttx
