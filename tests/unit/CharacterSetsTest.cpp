// The character sets: MapCharacter over every national option in both
// columns, the G0 and G2 tables at their irregular places, and the X/26
// enhancement table built from triplets.
#include <gtest/gtest.h>

#include "CharacterSets.h"
#include "RenderTestSupport.h"

namespace ttxtest {
namespace {

using namespace ttx;

// Per option and column: the first, the 0x60 and the last replaced code,
// then the G0 set's irregular places.
const CharacterCase kMapCases[] = {
    {"English_0x23", 0, false, 0x23, 0x00A3},
    {"English_0x60", 0, false, 0x60, 0x2014},
    {"English_0x7E", 0, false, 0x7E, 0x00F7},
    {"German_0x23", 1, false, 0x23, 0x0023},
    {"German_0x60", 1, false, 0x60, 0x00B0},
    {"German_0x7E", 1, false, 0x7E, 0x00DF},
    {"Swedish_0x24", 2, false, 0x24, 0x00A4},
    {"Swedish_0x60", 2, false, 0x60, 0x00E9},
    {"Swedish_0x7E", 2, false, 0x7E, 0x00FC},
    {"Italian_0x40", 3, false, 0x40, 0x00E9},
    {"Italian_0x60", 3, false, 0x60, 0x00F9},
    {"Italian_0x7E", 3, false, 0x7E, 0x00EC},
    {"French_0x23", 4, false, 0x23, 0x00E9},
    {"French_0x60", 4, false, 0x60, 0x00E8},
    {"French_0x7E", 4, false, 0x7E, 0x00E7},
    {"Spanish_0x23", 5, false, 0x23, 0x00E7},
    {"Spanish_0x60", 5, false, 0x60, 0x00BF},
    {"Spanish_0x7E", 5, false, 0x7E, 0x00E0},
    {"Turkish_0x23", 6, false, 0x23, 0x20A4},
    {"Turkish_0x60", 6, false, 0x60, 0x0131},
    {"Turkish_0x7E", 6, false, 0x7E, 0x00FC},
    {"Greek_0x41", 7, false, 0x41, 0x0391},
    {"Greek_0x52", 7, false, 0x52, 0x03A2},
    {"Greek_0x7E", 7, false, 0x7E, 0x03CE},
    {"Greek_0x3C", 7, false, 0x3C, 0x00AB},
    {"Greek_0x3F", 7, false, 0x3F, 0x037E},
    {"Greek_0x23", 7, false, 0x23, 0x0023},  // no sub-set: G0 Greek as it is
    {"Greek_0x7F", 7, false, 0x7F, 0x007F},
    {"AltEnglish_0x23", 0, true, 0x23, 0x00A3},
    {"AltFrench_0x7E", 4, true, 0x7E, 0x00E7},
    {"AltSerbian_0x23", 5, true, 0x23, 0x0023},
    {"AltSerbian_0x40", 5, true, 0x40, 0x010C},
    {"AltSerbian_0x7E", 5, true, 0x7E, 0x0161},
    {"AltCzech_0x24", 6, true, 0x24, 0x016F},
    {"AltCzech_0x60", 6, true, 0x60, 0x00E9},
    {"AltCzech_0x7E", 6, true, 0x7E, 0x0161},
    {"AltRumanian_0x41", 7, true, 0x41, 0x0041},
    {"AltRumanian_0x5B", 7, true, 0x5B, 0x00C2},
    {"AltRumanian_0x7E", 7, true, 0x7E, 0x00EE},
    {"LatinDel", 0, false, 0x7F, 0x007F},
    {"GermanLetter", 1, false, 0x41, 0x0041},
    {"ControlCode", 0, false, 0x0D, 0x0020},
    {"AboveSevenBits", 0, false, 0x80, 0x0020},
    {"Negative", 1, false, -1, 0x0020},
    {"OptionOutOfRangeIsPlainLatin", 9, false, 0x23, 0x0023},
};

class MapCharacterTest : public testing::TestWithParam<CharacterCase> {};

TEST_P(MapCharacterTest, GivesTheSetsCharacter) {
  const CharacterCase& c = GetParam();
  // The characters are compared as ints so that a failure prints numbers, and the message gives
  // the wanted code point in hex.
  EXPECT_EQ(int{MapCharacter(c.nationalOption, c.code, c.alternate)}, int{c.want}) << std::hex << "U+" << int{c.want};
}

INSTANTIATE_TEST_SUITE_P(Options, MapCharacterTest, testing::ValuesIn(kMapCases), CaseName());

// Across the whole printable range, 0x24 is the only Latin G0 code that differs from its ASCII
// value: it gives U+00A4.
TEST(CharacterSetsTest, G0LatinDiffersFromAsciiOnlyAtTheCurrencySign) {
  for (int code = 0x20; code <= 0x7F; ++code) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    EXPECT_EQ(int{G0Character(Script::Latin, code)}, code == 0x24 ? 0x00A4 : code);
  }
  // Codes outside 0x20-0x7F give a space in either script, whereas G2 gives 0 for codes outside
  // its table.
  EXPECT_EQ(G0Character(Script::Latin, 0x1F), u' ');
  EXPECT_EQ(G0Character(Script::Greek, 0x80), u' ');
}

// Greek G0 maps 0x40-0x7E by a fixed shift: 0x41 gives 0x0390 + 1 = U+0391, matching the
// Greek_0x41 case. Codes 0x20-0x3B stay as they are, and 0x3C-0x3F are left to the MapCharacter
// cases.
TEST(CharacterSetsTest, G0GreekIsTheShiftedGreekBlock) {
  for (int code = 0x40; code <= 0x7E; ++code) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    EXPECT_EQ(int{G0Character(Script::Greek, code)}, 0x0390 + code - 0x40);
  }
  for (int code = 0x20; code <= 0x3B; ++code) EXPECT_EQ(int{G0Character(Script::Greek, code)}, code);
}

struct G2Case {
  const char* name;
  Script set;
  int code;
  char16_t want;
};
// G2 has gaps at 0x59, 0x5B and 0x65 that give 0. Codes below 0x20 or above 0x7F also give 0, not
// a space.
const G2Case kG2Cases[] = {
    {"LatinSpace", Script::Latin, 0x20, 0x0020},   {"LatinPound", Script::Latin, 0x23, 0x00A3},
    {"LatinEuro", Script::Latin, 0x56, 0x20AC},    {"LatinGap59", Script::Latin, 0x59, 0x0000},
    {"LatinGap5B", Script::Latin, 0x5B, 0x0000},   {"LatinGap65", Script::Latin, 0x65, 0x0000},
    {"LatinOmega", Script::Latin, 0x60, 0x03A9},   {"LatinEng", Script::Latin, 0x7E, 0x014B},
    {"LatinDel", Script::Latin, 0x7F, 0x007F},     {"GreekA", Script::Greek, 0x21, 0x0061},
    {"GreekQuestion", Script::Greek, 0x50, 0x003F}, {"GreekIota", Script::Greek, 0x59, 0x038A},
    {"Greek6F", Script::Greek, 0x6F, 0x0389},      {"Greek7E", Script::Greek, 0x7E, 0x0386},
    {"BelowSet", Script::Latin, 0x1F, 0x0000},     {"AboveSet", Script::Greek, 0x80, 0x0000},
};
class G2CharacterTest : public testing::TestWithParam<G2Case> {};
TEST_P(G2CharacterTest, GivesTheTableEntry) {
  EXPECT_EQ(int{G2Character(GetParam().set, GetParam().code)}, int{GetParam().want});
}
INSTANTIATE_TEST_SUITE_P(Tables, G2CharacterTest, testing::ValuesIn(kG2Cases), CaseName());

// Options 0 to 4 select the same sets in both columns, and options 5 to 7 select different ones.
TEST(CharacterSetsTest, OnlyOptionsFiveToSevenDifferBetweenTheColumns) {
  for (int option = 0; option < 8; ++option) {
    SCOPED_TRACE(option);
    EXPECT_EQ(SelectCharacterSet(option, false) == SelectCharacterSet(option, true), option < 5);
  }
  // In the first column, option 7 selects Greek for both G0 and G2 with no national subset. In the
  // second, option 6 selects the Czech/Slovak subset over Latin.
  EXPECT_EQ(SelectCharacterSet(7, false), (CharacterSelection{NationalSubset::None, Script::Greek, Script::Greek}));
  EXPECT_EQ(SelectCharacterSet(6, true),
            (CharacterSelection{NationalSubset::CzechSlovak, Script::Latin, Script::Latin}));
}

TEST(CharacterSetsTest, HeaderNationalOptionReadsC12ToC14) {
  for (int option = 0; option < 8; ++option) {
    SCOPED_TRACE(option);
    // C11 is set in every header, so a read that took in that neighbouring bit would give a wrong
    // option.
    const Packet header = Header({.c11 = true, .nationalOption = option});
    EXPECT_EQ(HeaderNationalOption(header.data()), option);
  }
}

// ---- Enhancement table --------------------------------------------------------

constexpr int kRowTriplet = 0x04;  // set active position
// Like mode 0x04, a full-row-colour triplet also moves the row: address 50 selects row 10.
// Addresses 41-63 select rows 1-23, and address 40 selects row 24.
constexpr int kFullRowColour = 0x01;
constexpr int kTermination = 0x1F;
constexpr int kG2 = 0x0F;
constexpr int kG0 = 0x09;

using Triplets = std::array<uint32_t, kTripletsPerPacket>;

// A triplet of no effect (column triplet, mode 0) to fill packets with.
constexpr uint32_t kNothing = Triplet(0, 0x00, 0x20);

// The triplets after those given are filled with kNothing, so each packet holds a full set and the
// filler places nothing.
Triplets Fill(std::initializer_list<uint32_t> first) {
  Triplets t;
  t.fill(kNothing);
  std::copy(first.begin(), first.end(), t.begin());
  return t;
}

struct Placed {
  int row, column;
  char16_t character;
};

struct EnhancementCase {
  const char* name;
  int nationalOption;
  std::vector<Triplets> packets;  // X/26 with designation codes 0, 1, ...
  std::vector<Placed> want;       // every other entry 0
};

// In DiacriticalModesPlaceG0, modes 0x10 and 0x1F place G0 characters, so 0x24 gives U+00A4. In
// OtherModesAndLowDataIgnored, modes 0x07 and 0x08 place nothing, G2 data 0x1F is below the set
// and 0x59 is a G2 gap. In TerminationEndsThePacket, the triplet after the termination is dropped,
// while the next packet is still read with row 6 kept.
const EnhancementCase kEnhancementCases[] = {
    {"G2AfterRowTriplet", 0, {Fill({Triplet(43, kRowTriplet, 0), Triplet(5, kG2, 0x23)})}, {{3, 5, 0x00A3}}},
    {"FullRowColourSetsTheRowToo", 0, {Fill({Triplet(50, kFullRowColour, 0), Triplet(0, kG2, 0x56)})}, {{10, 0, 0x20AC}}},
    {"Address40IsRow24", 0, {Fill({Triplet(40, kRowTriplet, 0), Triplet(39, kG2, 0x60)})}, {{24, 39, 0x03A9}}},
    {"BeforeAnyRowTripletRow0", 0, {Fill({Triplet(7, kG2, 0x24)})}, {{0, 7, 0x0024}}},
    {"G0WithoutNationalSubset", 0, {Fill({Triplet(41, kRowTriplet, 0), Triplet(2, kG0, 0x23)})}, {{1, 2, 0x0023}}},
    {"DiacriticalModesPlaceG0", 0,
     {Fill({Triplet(42, kRowTriplet, 0), Triplet(1, 0x10, 0x65), Triplet(2, 0x1F, 0x24)})},
     {{2, 1, 0x0065}, {2, 2, 0x00A4}}},
    {"GreekSets", 7, {Fill({Triplet(44, kRowTriplet, 0), Triplet(3, kG0, 0x41), Triplet(4, kG2, 0x21)})},
     {{4, 3, 0x0391}, {4, 4, 0x0061}}},
    {"OtherModesAndLowDataIgnored", 0,
     {Fill({Triplet(45, 0x07, 0), Triplet(1, 0x08, 0x41), Triplet(2, kG2, 0x1F), Triplet(3, kG2, 0x59)})},
     {}},
    {"TerminationEndsThePacket", 0,
     {Fill({Triplet(46, kRowTriplet, 0), Triplet(63, kTermination, 0), Triplet(1, kG2, 0x23)}),
      Fill({Triplet(2, kG2, 0x23)})},
     {{6, 2, 0x00A3}}},
    {"RowCarriesIntoTheNextPacket", 0,
     {Fill({Triplet(47, kRowTriplet, 0)}), Fill({Triplet(8, kG2, 0x23)})},
     {{7, 8, 0x00A3}}},
    {"LaterTripletOverwrites", 0, {Fill({Triplet(9, kG2, 0x23), Triplet(9, kG2, 0x24)})}, {{0, 9, 0x0024}}},
};

class EnhancementTableTest : public testing::TestWithParam<EnhancementCase> {};

TEST_P(EnhancementTableTest, PlacesTheCharacters) {
  const EnhancementCase& c = GetParam();
  std::vector<Packet> packets;
  // All packets are magazine 1, packet 26, with designation codes 0, 1, 2 and so on in the order
  // given.
  for (size_t i = 0; i < c.packets.size(); ++i) packets.push_back(TripletPacket(1, 26, static_cast<int>(i), c.packets[i]));
  const PageRecord page = MakePage({.nationalOption = c.nationalOption}, {}, packets);
  EnhancementTable want{};
  // The table is laid out row by row, 40 entries to a row, so row 3, column 5 is entry 125.
  for (const Placed& p : c.want) want[static_cast<size_t>(p.row * 40 + p.column)] = p.character;
  const EnhancementTable got = BuildEnhancementTable(page, false);
  // Every entry is compared, so a character placed where the case wants none fails too.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(int{got[i]}, int{want[i]}) << "row " << i / 40 << " column " << i % 40;
  }
}

INSTANTIATE_TEST_SUITE_P(Triplets, EnhancementTableTest, testing::ValuesIn(kEnhancementCases), CaseName());

TEST(EnhancementTableTest, StopsAtTheFirstEmptyPacketAndSurvivesUncorrectableTriplets) {
  // The second packet has designation 2, so Data1[1] is left empty.
  std::vector<Packet> packets = {TripletPacket(1, 26, 0, Fill({Triplet(41, kRowTriplet, 0), Triplet(1, kG2, 0x23)})),
                                 TripletPacket(1, 26, 2, Fill({Triplet(2, kG2, 0x23)}))};
  PageRecord page = MakePage({}, {}, packets);
  // Two bits wrong in the first triplet of the first packet: it decodes as
  // 0, a column triplet of no effect, so the row stays 0.
  page.Data1[0][3] ^= 0x03;
  const EnhancementTable got = BuildEnhancementTable(page, false);
  // With the row triplet lost, the G2 triplet lands on row 0 at column 1.
  EXPECT_EQ(int{got[1]}, 0x00A3) << "row 0, column 1";
  // Entry 41 is where the pound sign would land if the row triplet had decoded as address 41.
  EXPECT_EQ(int{got[41]}, 0) << "row 1, column 1";
  EXPECT_EQ(int{got[2]}, 0) << "Data1[2] lies beyond the empty Data1[1]";
}

}  // namespace
}  // namespace ttxtest
