// Special pages: which completed pages are reported as EPG, subtitle or
// newsflash pages, with which key and A/B values; and the packing of every
// event parameter.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "EngineTestSupport.h"
#include "SpecialPage.h"

namespace ttxtest {
namespace {

using namespace ttx;

using Triplets = std::array<uint32_t, kTripletsPerPacket>;

// One parameterised case: the header's C5 and C6 control bits and subcode, the X/26 packets to
// send as (designation code, triplets), and the expected kind with its A and B values.
struct SpecialCase {
  const char* name;
  bool c5, c6;
  int subcode;
  std::vector<std::pair<int, Triplets>> x26;  // (designation code, triplets)
  SpecialKind kind;
  int a, b;
};

class SpecialPages : public EngineTest, public testing::WithParamInterface<SpecialCase> {};

// Sends page 0x37 of magazine 5 with one text row, then each X/26 packet of the case, then a time
// filler for the same magazine, and only then looks at the SpecialAdvise events.
TEST_P(SpecialPages, AreReportedUnderOneKindWithTheSubPageNumber) {
  const SpecialCase& c = GetParam();
  engine.SetCurrentStation(258);  // travels as its low byte, 2
  std::vector<Packet> packets = PagePackets(
      {.magazine = 5, .page = 0x37, .subcode = c.subcode, .c5 = c.c5, .c6 = c.c6}, {{1, "ROW"}});
  for (const auto& [code, triplets] : c.x26) packets.push_back(TripletPacket(5, 26, code, triplets));
  packets.push_back(TimeFiller(5));
  Send(packets);

  const std::vector<PostedEvent> posted = events.Of(EngineEvent::SpecialAdvise);
  // A page of kind None posts no SpecialAdvise event at all, so its A and B are never seen.
  if (c.kind == SpecialKind::None) {
    EXPECT_TRUE(posted.empty());
    return;
  }
  // The expected sub-page number comes from HeaderSubPageNumber on a header with the same subcode,
  // so the subcode cases below pin that mapping by name rather than by a literal here.
  const int number = HeaderSubPageNumber(Header({.subcode = c.subcode}).data());
  // The lParam holds A in bits 0-7, B in bits 8-15 and the kind from bit 16. For
  // EpgWithCountryAndSource that is 45 | 0x55 << 8 | 1 << 16 = 0x0001552D.
  EXPECT_EQ(posted, (std::vector<PostedEvent>{
                        {EngineEvent::SpecialAdvise, PackPageKey(2, 5, 0x37, number),
                         c.a | c.b << 8 | static_cast<int>(c.kind) << 16}}));
}

// With Address39IsColumn and Mode6RowTripletIsNotEpg, these cases split column from row addresses
// between 39 and 40. A mode-6 column triplet marks EPG. A mode-8 row triplet gives A (its address)
// and B (its data) but does not mark EPG on its own.
constexpr uint32_t kPdcColumn = Triplet(12, 6, 0x15);  // column triplet, mode 6
constexpr uint32_t kPdcRow = Triplet(45, 8, 0x55);     // row triplet, mode 8

// Precedence is EPG over subtitle over newsflash. A and B are reported whatever the kind, as
// RowTripletAloneIsNotEpg shows. When several row triplets appear, the last one sent wins.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialPages,
    testing::Values(
        SpecialCase{"PlainPage", false, false, 1, {}, SpecialKind::None, 0, 0},
        SpecialCase{"Newsflash", true, false, 1, {}, SpecialKind::Newsflash, 0, 0},
        SpecialCase{"Subtitle", false, true, 1, {}, SpecialKind::Subtitle, 0, 0},
        SpecialCase{"SubtitleWinsOverNewsflash", true, true, 1, {}, SpecialKind::Subtitle, 0, 0},
        SpecialCase{"EpgWinsOverSubtitle", true, true, 1, {{0, {kPdcColumn}}}, SpecialKind::Epg, 0, 0},
        SpecialCase{"EpgInLastTripletOfLastRow", false, false, 1,
                    {{15, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kPdcColumn}}}, SpecialKind::Epg, 0, 0},
        SpecialCase{"EpgWithCountryAndSource", false, false, 1, {{2, {kPdcRow, kPdcColumn}}},
                    SpecialKind::Epg, 45, 0x55},
        SpecialCase{"LaterRowTripletWins", false, false, 1,
                    {{1, {kPdcRow}}, {3, {kPdcColumn, Triplet(63, 8, 0x7F)}}}, SpecialKind::Epg, 63,
                    0x7F},
        SpecialCase{"RowTripletAloneIsNotEpg", true, false, 1, {{0, {kPdcRow}}},
                    SpecialKind::Newsflash, 45, 0x55},
        SpecialCase{"Mode6RowTripletIsNotEpg", false, false, 1, {{0, {Triplet(40, 6, 1)}}},
                    SpecialKind::None, 0, 0},
        SpecialCase{"Mode8ColumnTripletIsNoSource", false, true, 1, {{0, {Triplet(39, 8, 1)}}},
                    SpecialKind::Subtitle, 0, 0},
        SpecialCase{"Address39IsColumn", false, false, 1, {{0, {Triplet(39, 6, 0)}}},
                    SpecialKind::Epg, 0, 0},
        SpecialCase{"NewsflashSubcode0003IsNumber3", true, false, 0x0003, {}, SpecialKind::Newsflash,
                    0, 0},
        SpecialCase{"SubtitleSubcode3F7FIsNumber0", false, true, 0x3F7F, {}, SpecialKind::Subtitle,
                    0, 0}),
    CaseName());

// Subcode 3 gives sub-page number 3, the store then counts 3 sub-pages, and the page sits at index
// 2, one below its number.
TEST_F(EngineTest, NewsflashSubcode0003IsFiledUnderIndex2) {
  Transmit({.magazine = 1, .page = 0x50, .subcode = 3, .c5 = true}, {{1, "FLASH"}});
  EXPECT_EQ(UnpackPageKey(events.Of(EngineEvent::SpecialAdvise).at(0).wParam).subPage, 3);
  EXPECT_EQ(NumSubPages(1, 0x50), 3);
  EXPECT_TRUE(Retrieve(1, 0x50, 2).has_value());
}

// Calls DetectSpecialPage on a record directly, with no engine involved.
TEST(DetectSpecialPage, UncorrectableTripletsMarkNothing) {
  PageRecord page;
  ClearPageRecord(page);
  const Packet header = Header({.page = 0x10});
  std::copy(header.begin(), header.end(), page.Header);
  Packet x26 = TripletPacket(1, 26, 0, {kPdcColumn, kPdcRow});
  // Bytes 3 and 6 are the first bytes of the two triplets, which follow the two address bytes and
  // the designation code. Each triplet now has two flipped bits, so neither counts as a column or
  // a row triplet.
  x26[3] ^= 0x03;  // two bits in each triplet
  x26[6] ^= 0x03;
  std::copy(x26.begin(), x26.end(), page.Data1[0]);
  const SpecialPage special = DetectSpecialPage(page);
  EXPECT_EQ(special.kind, SpecialKind::None);
  EXPECT_EQ(special.a, 0);
  EXPECT_EQ(special.b, 0);
}

// ---- Packed parameters --------------------------------------------------------------

TEST(EventParameters, PageKeyBitPositions) {
  // Station low byte in bits 0-7, magazine in bits 8-15, page in bits 16-23, sub-page in bits
  // 24-31. 84 is 0x54, and station 0x1234 keeps only 0x34. Station -1 becomes 0xFF.
  EXPECT_EQ(PackPageKey(0x1234, 7, 0xA5, 84), 0x54A50734u);
  EXPECT_EQ(PackPageKey(-1, 0, 0, 0), 0x000000FFu);
  const PackedPageKey key = UnpackPageKey(0x54A50734u);
  EXPECT_EQ(key.station, 0x34);
  EXPECT_EQ(key.magazine, 7);
  EXPECT_EQ(key.page, 0xA5);
  EXPECT_EQ(key.subPage, 84);
}

TEST(EventParameters, ServiceDataKeyBitPositions) {
  // Same layout for service data: station 0x102 keeps only its low byte 0x02, magazine in bits
  // 8-15, packet 30 (0x1E) in bits 16-23, designation code 15 (0x0F) in bits 24-31.
  EXPECT_EQ(PackServiceDataKey(0x102, 0, 30, 15), 0x0F1E0002u);
  const PackedServiceDataKey key = UnpackServiceDataKey(0x0F1E0502u);
  EXPECT_EQ(key.station, 2);
  EXPECT_EQ(key.magazine, 5);
  EXPECT_EQ(key.packet, 30);
  EXPECT_EQ(key.designationCode, 15);
}

// The header form keeps a 16-bit two's complement station. The request form sign-extends it to 32
// bits, so -32768 gives 0x8000 and 0xFFFF8000. Both unpack back to the signed value.
TEST(EventParameters, StationsKeepTheirSign) {
  struct Case {
    int16_t station;
    uint32_t header, request;
  } cases[] = {{0, 0, 0}, {7, 7, 7}, {-1, 0xFFFF, 0xFFFFFFFF}, {-32768, 0x8000, 0xFFFF8000},
               {32767, 0x7FFF, 0x7FFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    EXPECT_EQ(PackHeaderStation(c.station), c.header);
    EXPECT_EQ(UnpackHeaderStation(c.header), c.station);
    EXPECT_EQ(PackRequestedStation(c.station), c.request);
    EXPECT_EQ(UnpackRequestedStation(c.request), c.station);
  }
}

// Kind from bit 16 (Epg 1, Subtitle 2, Newsflash 4), B in bits 8-15, A in bits 0-7.
TEST(EventParameters, SpecialBitPositions) {
  EXPECT_EQ(PackSpecial({SpecialKind::Epg, 63, 0x7F}), 0x00017F3F);
  EXPECT_EQ(PackSpecial({SpecialKind::Newsflash, 0, 0}), 0x00040000);
  const SpecialPage special = UnpackSpecial(0x00025540);
  EXPECT_EQ(special.kind, SpecialKind::Subtitle);
  EXPECT_EQ(special.a, 0x40);
  EXPECT_EQ(special.b, 0x55);
}

// Each call posts one AsyncChannelChange event, in call order, with the sign-extended station as
// wParam and 0 as lParam.
TEST_F(EngineTest, RequestStationPostsTheStationSignExtended) {
  engine.RequestStation(-1);
  engine.RequestStation(5);
  EXPECT_EQ(events.All(), (std::vector<PostedEvent>{{EngineEvent::AsyncChannelChange, 0xFFFFFFFF, 0},
                                                    {EngineEvent::AsyncChannelChange, 5, 0}}));
}

}  // namespace
}  // namespace ttxtest
