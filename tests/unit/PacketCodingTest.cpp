// Packet coding: known-answer vectors from the teletext standard, exhaustive
// checks of both Hamming codes against obvious references, and the validity
// tests on packets built byte by byte.
#include "PacketCoding.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace ttx {
namespace {

using Packet = std::array<uint8_t, kPacketSize>;

// The 16 error-free Hamming 8/4 code bytes for the values 0-15.
constexpr uint8_t kHamming84Codes[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                         0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// Decodes one Hamming 8/4 byte from a local copy at offset 0. The tests below expect the 4-bit
// value and *error 0 when the byte is at most one bit from a code byte. For anything further away
// they expect 0 with *error 1.
int Decode84(uint8_t byte, int* error) { return Hamming84Decode(&byte, 0, error); }

// Decodes the three Hamming 24/18 bytes at t from offset 0, which gives an 18-bit value or, as the
// double-error test expects, 0 with *error 1.
int32_t Decode2418(const uint8_t t[3], int* error) { return Hamming2418Decode(t, 0, error); }

// A packet whose address is magazine/row and whose payload is `fill`.
Packet MakePacket(int magazine, int row, uint8_t fill = 0x20) {
  // Bytes 2 onward keep `fill`, so callers overwrite only what they test.
  Packet p;
  p.fill(fill);
  // Byte 0 carries the three magazine bits plus bit 0 of the row, and byte 1 carries the row's
  // upper four bits. Example: magazine 1, row 26 gives Hamming84Encode(1) = 0x02 and
  // Hamming84Encode(13) = 0xB6, the pair PacketAddress expects for 1/26. Magazine 8 is passed as 0
  // by the `& 7`.
  p[0] = Hamming84Encode((magazine & 7) | (row & 1) << 3);
  p[1] = Hamming84Encode(row >> 1);
  return p;
}

// Nibble values for header bytes 2-9. byte5High and byte7High are ORed onto S2 and S4, so S2 must
// stay within bits 0-2 and S4 within bits 0-1, as in every case below.
struct HeaderFields {
  int page = 0x00;
  int s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  int byte5High = 0;  // C4 in bit 3 of byte 5
  int byte7High = 0;  // C5, C6 in bits 2-3 of byte 7
  int byte8 = 0, byte9 = 0;
};

Packet MakeHeader(int magazine, const HeaderFields& f) {
  Packet p = MakePacket(magazine, 0);
  p[2] = Hamming84Encode(f.page & 0xF);
  p[3] = Hamming84Encode(f.page >> 4);
  p[4] = Hamming84Encode(f.s1);
  p[5] = Hamming84Encode(f.s2 | f.byte5High);
  p[6] = Hamming84Encode(f.s3);
  p[7] = Hamming84Encode(f.s4 | f.byte7High);
  p[8] = Hamming84Encode(f.byte8);
  p[9] = Hamming84Encode(f.byte9);
  // Header text bytes 10 onward are letters with odd parity, so a single flipped bit there is a
  // parity error and not a Hamming error.
  for (int i = 10; i < kPacketSize; ++i) p[i] = WithOddParity('A' + i % 26);
  return p;
}

// ---- Hamming 8/4 -------------------------------------------------------------

TEST(Hamming84, CodeBytesDecodeToTheirValuesAndEncodeBack) {
  // Checks all sixteen table entries both ways: each decodes to its index with no error, and
  // encoding the index returns the same byte.
  for (int v = 0; v < 16; ++v) {
    SCOPED_TRACE(v);
    int error = -1;
    EXPECT_EQ(Decode84(kHamming84Codes[v], &error), v);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Hamming84Encode(v), kHamming84Codes[v]);
  }
}

// Reference: the nearest code byte by Hamming distance; distance 2 or more is
// uncorrectable.  The extended code has distance 4, so this is unambiguous.
TEST(Hamming84, EveryByteMatchesNearestCodeWordReference) {
  for (int b = 0; b < 256; ++b) {
    // A starting distance of 9 exceeds any 8-bit distance, so the first code byte always becomes
    // the candidate. The strict `<` keeps the lowest value on a tie, which matters only for
    // distances of 2 or more, where the value is not checked.
    int bestValue = 0, bestDistance = 9;
    for (int v = 0; v < 16; ++v) {
      const int distance = std::popcount(static_cast<unsigned>(b ^ kHamming84Codes[v]));
      if (distance < bestDistance) bestDistance = distance, bestValue = v;
    }
    int error = -1;
    const int value = Decode84(static_cast<uint8_t>(b), &error);
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b << " distance " << bestDistance);
    if (bestDistance <= 1) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(value, bestValue);
    } else {
      // An uncorrectable byte must report error 1 and return 0, not the nearest guess.
      EXPECT_EQ(error, 1);
      EXPECT_EQ(value, 0);
    }
  }
}

// Hand-picked bytes that make the nearest-code rule concrete, including errors in the parity bit
// P4 alone.
TEST(Hamming84, KnownSingleAndDoubleErrors) {
  struct Case {
    uint8_t byte;
    int value, error;
  } cases[] = {
      {0x00, 1, 0},                // one bit from 0x02
      {0x01, 0, 1},                // two bits from both 0x15 and 0x02
      {0x15 ^ 0x40, 0, 0},         // only P4 (bit 6) inverted
      {0xEA ^ 0x40, 15, 0},
  };
  for (const Case& c : cases) {
    int error = -1;
    EXPECT_EQ(Decode84(c.byte, &error), c.value) << "byte 0x" << std::hex << int(c.byte);
    EXPECT_EQ(error, c.error) << "byte 0x" << std::hex << int(c.byte);
  }
}

// pair[0] gives the low nibble and pair[1] the high one: 0xE and 0xF make 0xFE. The uncorrectable
// 0x01 counts as 0 with no error flag, so the broken pair gives 0x30.
TEST(Hamming84, ByteCombinesTwoNibblesIgnoringErrors) {
  const uint8_t pair[2] = {Hamming84Encode(0xE), Hamming84Encode(0xF)};
  EXPECT_EQ(Hamming84Byte(pair, 0), 0xFE);
  const uint8_t broken[2] = {0x01, Hamming84Encode(0x3)};
  EXPECT_EQ(Hamming84Byte(broken, 0), 0x30);
}

// The packet number is (byte 0 bit 3) + 2 × (byte 1 value). Example: 0xEA decodes to 15, which
// gives magazine 15 & 7 = 7 and row bit 1. With byte 1 also 15 the packet is 1 + 30 = 31. Magazine
// 0 is returned as 0, not 8.
TEST(PacketAddress, MagazineAndPacketNumber) {
  struct Case {
    uint8_t b0, b1;
    int magazine, packet;
  } cases[] = {
      {0x15, 0x15, 0, 0}, {0x02, 0x15, 1, 0},  {0xC7, 0x15, 1, 1},
      {0x02, 0xB6, 1, 26}, {0x15, 0xEA, 0, 30}, {0xEA, 0xEA, 7, 31},
  };
  for (const Case& c : cases) {
    // A valid packet is built first, so only the two address bytes under test differ.
    Packet p = MakePacket(0, 0);
    p[0] = c.b0, p[1] = c.b1;
    SCOPED_TRACE(testing::Message() << std::hex << int(c.b0) << " " << int(c.b1));
    EXPECT_TRUE(IsAddressValid(p.data()));
    EXPECT_EQ(PacketMagazine(p.data()), c.magazine);
    EXPECT_EQ(PacketNumber(p.data()), c.packet);
  }
}

// ---- Hamming 24/18 -----------------------------------------------------------

TEST(Hamming2418, EveryValueRoundTripsAndEverySingleErrorIsCorrected) {
  // All 2^18 values are covered. ASSERT stops at the first failure instead of reporting thousands.
  for (uint32_t value = 0; value < (1u << 18); ++value) {
    uint8_t t[3];
    Hamming2418Encode(value, t);
    int error = -1;
    ASSERT_EQ(Decode2418(t, &error), static_cast<int32_t>(value)) << "value 0x" << std::hex << value;
    ASSERT_EQ(error, 0);
    for (int bit = 0; bit < 24; ++bit) {
      uint8_t bad[3] = {t[0], t[1], t[2]};
      // Bit n lies in byte n/8, so t[0] holds bits 1-8 of the 24 positions, counted from 1 in the
      // message.
      bad[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
      ASSERT_EQ(Decode2418(bad, &error), static_cast<int32_t>(value))
          << "value 0x" << std::hex << value << " position " << std::dec << bit + 1;
      ASSERT_EQ(error, 0);
    }
  }
}

// Each value has 24 × 23 / 2 = 276 double errors. Every one must be flagged, with 0 returned.
TEST(Hamming2418, EveryDoubleErrorIsDetected) {
  for (uint32_t value = 0; value < (1u << 18); ++value) {
    uint8_t t[3];
    Hamming2418Encode(value, t);
    // The three bytes are packed little-endian, so i and j range over all 24 transmitted bits
    // regardless of byte boundaries.
    const uint32_t word = t[0] | t[1] << 8 | t[2] << 16;
    for (int i = 0; i < 24; ++i) {
      for (int j = i + 1; j < 24; ++j) {
        const uint32_t bad = word ^ (1u << i) ^ (1u << j);
        const uint8_t b[3] = {uint8_t(bad), uint8_t(bad >> 8), uint8_t(bad >> 16)};
        // error starts at 0, so a decoder that leaves it alone fails the check.
        int error = 0;
        const int32_t decoded = Decode2418(b, &error);
        ASSERT_EQ(error, 1) << "value 0x" << std::hex << value << " positions " << std::dec
                            << i + 1 << "," << j + 1;
        ASSERT_EQ(decoded, 0);
      }
    }
  }
}

// ---- Parity and header text --------------------------------------------------

TEST(OddParity, MatchesPopcountForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    // HasOddParity returns 1 exactly when the byte's popcount is odd.
    EXPECT_EQ(HasOddParity(&byte, 0), std::popcount(static_cast<unsigned>(b)) & 1) << b;
    // WithOddParity may change only bit 7: bits 0-6 are compared unchanged, and the result always
    // has odd parity.
    const uint8_t coded = WithOddParity(byte);
    EXPECT_EQ(HasOddParity(&coded, 0), 1) << b;
    EXPECT_EQ(coded & 0x7F, b & 0x7F) << b;
  }
}

// Bit 7 is dropped whatever the parity: 0xFF gives 0x7F and 0xC1 gives 'A'. Of the codes below
// 0x20, the cases show 0x10, 0x11 and 0x17 turned into spaces, while 0x0F and 0x18 pass through.
TEST(HeaderText, StripsParityAndBlanksSpacingAttributes) {
  struct Case {
    uint8_t byte;
    int text;
  } cases[] = {{0x91, 0x20}, {0xC1, 0x41}, {0x10, 0x20}, {0x97, 0x20}, {0x18, 0x18}, {0x0F, 0x0F}, {0xFF, 0x7F}};
  for (const Case& c : cases) EXPECT_EQ(HeaderTextByte(&c.byte, 0), c.text) << std::hex << int(c.byte);
}

// ---- Header fields -----------------------------------------------------------

TEST(HeaderFieldsTest, SubcodeSubpageNumberAndIndex) {
  struct Case {
    int s1, s2, s3, s4;
    int subcode, number, index;
  } cases[] = {
      {1, 0, 0, 0, 0x0001, 1, 0},   {2, 0, 0, 0, 0x0002, 2, 1},    {0, 1, 0, 0, 0x0010, 10, 9},
      {9, 7, 0, 0, 0x0079, 79, 78}, {15, 7, 15, 3, 0x3F7F, 0, 0}, {0, 0, 0, 0, 0x0000, 0, 0},
      {5, 2, 0, 0, 0x0025, 25, 24}, {15, 1, 0, 0, 0x001F, 25, 24}, {3, 0, 9, 2, 0x2903, 3, 2},
  };
  for (const Case& c : cases) {
    HeaderFields f;
    f.s1 = c.s1, f.s2 = c.s2, f.s3 = c.s3, f.s4 = c.s4;
    const Packet h = MakeHeader(1, f);
    SCOPED_TRACE(testing::Message() << "subcode 0x" << std::hex << c.subcode);
    EXPECT_EQ(HeaderSubcode(h.data()), c.subcode);
    EXPECT_EQ(HeaderSubPageNumber(h.data()), c.number);
    EXPECT_EQ(HeaderSubPageIndex(h.data()), c.index);
  }
}

// Hex page numbers such as 0xA5, and 0xFF (time filling), come back intact: the units digit is
// byte 2 and the tens digit is byte 3.
TEST(HeaderFieldsTest, PageNumberIncludesHexPagesAndTimeFilling) {
  for (int page : {0x00, 0x23, 0x99, 0xA5, 0xFE, 0xFF}) {
    HeaderFields f;
    f.page = page;
    EXPECT_EQ(HeaderPageNumber(MakeHeader(2, f).data()), page);
  }
}

// One control bit is set per case, and all eleven are read back. Only the set bit may read true,
// which proves each bit is read from its own byte and bit position.
TEST(HeaderFieldsTest, EachControlBitIsReadFromItsOwnPlace) {
  struct Case {
    Control bit;
    HeaderFields fields;
  };
  // Builds a HeaderFields with a single member, chosen through a pointer-to-member, set to
  // `value`.
  auto with = [](int HeaderFields::*member, int value) {
    HeaderFields f;
    f.*member = value;
    return f;
  };
  const Case cases[] = {
      {Control::C4, with(&HeaderFields::byte5High, 8)},  {Control::C5, with(&HeaderFields::byte7High, 4)},
      {Control::C6, with(&HeaderFields::byte7High, 8)},  {Control::C7, with(&HeaderFields::byte8, 1)},
      {Control::C8, with(&HeaderFields::byte8, 2)},      {Control::C9, with(&HeaderFields::byte8, 4)},
      {Control::C10, with(&HeaderFields::byte8, 8)},     {Control::C11, with(&HeaderFields::byte9, 1)},
      {Control::C12, with(&HeaderFields::byte9, 2)},     {Control::C13, with(&HeaderFields::byte9, 4)},
      {Control::C14, with(&HeaderFields::byte9, 8)},
  };
  for (const Case& c : cases) {
    const Packet h = MakeHeader(3, c.fields);
    for (const Case& other : cases) {
      EXPECT_EQ(HeaderHasControl(h.data(), other.bit), other.bit == c.bit)
          << "set C" << static_cast<int>(c.bit) << ", read C" << static_cast<int>(other.bit) << " (enum order)";
    }
    // The control bits share bytes with S2 and S4 without disturbing them.
    EXPECT_EQ(HeaderSubcode(h.data()), 0);
  }
}

// ---- Triplets ----------------------------------------------------------------

Packet TripletPacket(const std::vector<uint32_t>& triplets) {
  // Magazine 1, packet 26, with designation code 0 in byte 2. Triplet t occupies bytes 3 + 3t to 5
  // + 3t, and unlisted triplets are encoded as 0.
  Packet p = MakePacket(1, 26, 0);
  p[2] = Hamming84Encode(0);
  for (int t = 0; t < kTripletsPerPacket; ++t) {
    const uint32_t value = t < static_cast<int>(triplets.size()) ? triplets[t] : 0;
    Hamming2418Encode(value, &p[3 + 3 * t]);
  }
  return p;
}

uint32_t Triplet(int address, int mode, int data) {
  // The address takes bits 0-5, the mode bits 6-10 and the data bits 11-17. Example: (40, 8, 5)
  // gives 40 + 512 + 10240 = 10792.
  return static_cast<uint32_t>(address | mode << 6 | data << 11);
}

// Addresses 0-39 are column triplets and 40-63 are row triplets. TripletMode returns -1 when the
// requested class does not match.
TEST(Triplets, ClassificationAndModeByAddress) {
  Packet p = TripletPacket({Triplet(0, 6, 1), Triplet(39, 31, 127), Triplet(40, 8, 5), Triplet(63, 0, 0)});
  p[3 + 3 * 4] ^= 0x03;  // two bit errors in triplet 4: decodes as column, mode 0

  struct Case {
    int triplet;
    bool column;
    int mode;
  } cases[] = {{0, true, 6}, {1, true, 31}, {2, false, 8}, {3, false, 0}, {4, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.triplet);
    EXPECT_EQ(TripletIsColumn(p.data(), c.triplet), c.column);
    EXPECT_EQ(TripletIsRow(p.data(), c.triplet), !c.column);
    EXPECT_EQ(TripletMode(p.data(), c.triplet, TripletClass::Column), c.column ? c.mode : -1);
    EXPECT_EQ(TripletMode(p.data(), c.triplet, TripletClass::Row), c.column ? -1 : c.mode);
  }
  // Triplet 2 starts at byte 3 + 3 × 2 = 9. Its decoded word splits back into the three fields
  // packed by Triplet().
  const int32_t decoded = Hamming2418Decode(p.data(), 3 + 3 * 2);
  EXPECT_EQ(TripletAddress(decoded), 40);
  EXPECT_EQ(TripletModeBits(decoded), 8);
  EXPECT_EQ(TripletData(decoded), 5);
}

// ---- Validity tests ----------------------------------------------------------

Packet LinkPacket() {
  // Bytes 2-39 get valid Hamming 8/4 codes. Bytes 40-41 are set to 0x00, outside the range the
  // link check reads.
  Packet p = MakePacket(1, 27);
  for (int i = 2; i <= 39; ++i) p[i] = Hamming84Encode(i & 0xF);
  p[40] = 0x00, p[41] = 0x00;  // not tested
  return p;
}

// Packet 30 of magazine 0, with the designation in byte 2. Bytes 3-21 are Hamming-coded, and bytes
// 22-41 are odd-parity text, where parity errors matter.
Packet ServicePacket(int designation) {
  Packet p = MakePacket(0, 30);
  p[2] = Hamming84Encode(designation);
  for (int i = 3; i <= 21; ++i) p[i] = Hamming84Encode(i & 0xF);
  for (int i = 22; i <= 41; ++i) p[i] = WithOddParity('a' + i % 26);
  return p;
}

using Validity = bool (*)(const uint8_t*);

struct ValidityCase {
  const char* name;
  Validity test;
  Packet packet;
  // -1 leaves the packet undamaged.
  int corruptByte;    // byte given a damage below
  uint8_t damage;     // XOR mask applied to it
  bool expected;
};

class ValidityTest : public testing::TestWithParam<ValidityCase> {};

// Besides the verdict, the packet must come back byte for byte unchanged, so the checks only read.
TEST_P(ValidityTest, PassesOrFailsAndLeavesThePacketAlone) {
  const ValidityCase& c = GetParam();
  Packet p = c.packet;
  if (c.corruptByte >= 0) p[c.corruptByte] ^= c.damage;
  const Packet before = p;
  EXPECT_EQ(c.test(p.data()), c.expected);
  EXPECT_EQ(p, before);
}

// Each damage is either one bit (correctable), two bits in one Hamming byte (0x03, 0x30:
// uncorrectable) or one bit in a parity-coded byte. Which bytes each check reads follows from
// these cases. Format 1 ignores bytes 9-21 but checks byte 8. Format 2 checks byte 15. Both check
// the parity of the status text.
const ValidityCase kValidityCases[] = {
    {"AddressClean", IsAddressValid, MakePacket(3, 7), -1, 0, true},
    {"AddressSingleError", IsAddressValid, MakePacket(3, 7), 1, 0x08, true},
    {"AddressDoubleError", IsAddressValid, MakePacket(3, 7), 0, 0x03, false},
    {"HeaderClean", IsHeaderValid, MakeHeader(1, {}), -1, 0, true},
    {"HeaderDoubleErrorInByte9", IsHeaderValid, MakeHeader(1, {}), 9, 0x03, false},
    {"HeaderParityErrorInTextIgnored", IsHeaderValid, MakeHeader(1, {}), 20, 0x80, true},
    {"TripletClean", IsTripletPacketValid, TripletPacket({Triplet(41, 8, 1)}), -1, 0, true},
    {"TripletSingleError", IsTripletPacketValid, TripletPacket({}), 40, 0x10, true},
    {"TripletDoubleErrorInLast", IsTripletPacketValid, TripletPacket({}), 41, 0x30, false},
    {"TripletBadDesignation", IsTripletPacketValid, TripletPacket({}), 2, 0x03, false},
    {"LinkClean", IsLinkPacketValid, LinkPacket(), -1, 0, true},
    {"LinkDoubleErrorInByte39", IsLinkPacketValid, LinkPacket(), 39, 0x03, false},
    {"LinkBytes40And41NotTested", IsLinkPacketValid, LinkPacket(), 41, 0x03, true},
    {"Format1Clean", IsServiceFormat1Valid, ServicePacket(0), -1, 0, true},
    {"Format1ParityErrorInStatus", IsServiceFormat1Valid, ServicePacket(1), 30, 0x01, false},
    {"Format1Bytes9To21NotTested", IsServiceFormat1Valid, ServicePacket(0), 15, 0x03, true},
    {"Format1DoubleErrorInInitialPage", IsServiceFormat1Valid, ServicePacket(0), 8, 0x03, false},
    {"Format2Clean", IsServiceFormat2Valid, ServicePacket(2), -1, 0, true},
    {"Format2DoubleErrorInByte15", IsServiceFormat2Valid, ServicePacket(3), 15, 0x03, false},
    {"Format2ParityErrorInStatus", IsServiceFormat2Valid, ServicePacket(2), 41, 0x40, false},
};

// Each instance is named by its case's name.
INSTANTIATE_TEST_SUITE_P(Packets, ValidityTest, testing::ValuesIn(kValidityCases),
                         [](const testing::TestParamInfo<ValidityCase>& param) { return param.param.name; });

}  // namespace
}  // namespace ttx
