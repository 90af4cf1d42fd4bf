// World System Teletext packet coding.
//
// Implementation notes: Hamming 8/4 runs through a 256-entry table built at
// compile time from the decoding rule itself (checks A, B, C over the
// protection groups and D over the whole byte), so the table cannot disagree
// with the rule.  Hamming 24/18 works on the triplet as one 24-bit word in
// which bit k-1 is transmitted bit k; each check is the parity of the word
// under a mask.
#include "PacketCoding.h"

#include <array>

namespace ttx {
namespace {

constexpr int Bit(unsigned value, int n) { return (value >> n) & 1; }

constexpr int Parity(uint32_t value) { return __builtin_parity(value); }

// The decoding rule for one Hamming 8/4 byte: the 4-bit value, or -1 when
// two bits are in error.
constexpr int Hamming84Rule(unsigned b) {
  const int a = Bit(b, 0) ^ Bit(b, 1) ^ Bit(b, 5) ^ Bit(b, 7);
  const int bb = Bit(b, 1) ^ Bit(b, 2) ^ Bit(b, 3) ^ Bit(b, 7);
  const int c = Bit(b, 1) ^ Bit(b, 3) ^ Bit(b, 4) ^ Bit(b, 5);
  const int d = Parity(b);
  int d1 = Bit(b, 1), d2 = Bit(b, 3), d3 = Bit(b, 5), d4 = Bit(b, 7);
  if (!(a && bb && c)) {
    if (d) return -1;
    if (!a && !bb && !c) d1 ^= 1;
    else if (a && !bb && !c) d2 ^= 1;
    else if (!a && bb && !c) d3 ^= 1;
    else if (!a && !bb && c) d4 ^= 1;
    // Exactly one check failed: the error is in a protection bit.
  }
  return d1 | d2 << 1 | d3 << 2 | d4 << 3;
}

constexpr std::array<int8_t, 256> MakeHamming84Table() {
  std::array<int8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<int8_t>(Hamming84Rule(b));
  return table;
}

constexpr std::array<int8_t, 256> kHamming84 = MakeHamming84Table();

// Hamming 24/18 check masks over the 24-bit word (bit k-1 = position k).
constexpr uint32_t kCheckA = 0x555555;  // positions 1, 3, 5, ..., 23
constexpr uint32_t kCheckB = 0x666666;  // positions 2, 3, 6, 7, ..., 22, 23
constexpr uint32_t kCheckC = 0x787878;  // positions 4-7, 12-15, 20-23
constexpr uint32_t kCheckD = 0x007F80;  // positions 8-15
constexpr uint32_t kCheckE = 0x7F8000;  // positions 16-23
constexpr uint32_t kAllBits = 0xFFFFFF;

constexpr int32_t Hamming2418Data(uint32_t word) {
  return static_cast<int32_t>(Bit(word, 2) | ((word >> 4) & 0x7) << 1 |
                              ((word >> 8) & 0x7F) << 4 | ((word >> 16) & 0x7F) << 11);
}

bool Hamming84Ok(const uint8_t* packet, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (kHamming84[packet[i]] < 0) return false;
  }
  return true;
}

bool ParityOk(const uint8_t* packet, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (!Parity(packet[i])) return false;
  }
  return true;
}

int TripletPosition(int triplet) { return 3 + 3 * triplet; }

}  // namespace

int Hamming84Decode(const uint8_t* packet, int position, int* error) {
  const int value = kHamming84[packet[position]];
  if (error) *error = value < 0;
  return value < 0 ? 0 : value;
}

int Hamming84Byte(const uint8_t* packet, int position) {
  return Hamming84Decode(packet, position) | Hamming84Decode(packet, position + 1) << 4;
}

int32_t Hamming2418Decode(const uint8_t* packet, int position, int* error) {
  uint32_t word = packet[position] | packet[position + 1] << 8 | packet[position + 2] << 16;
  const int a = Parity(word & kCheckA), b = Parity(word & kCheckB), c = Parity(word & kCheckC),
            d = Parity(word & kCheckD), e = Parity(word & kCheckE);
  if (!(a && b && c && d && e)) {
    if (Parity(word & kAllBits)) {
      if (error) *error = 1;
      return 0;
    }
    const int wrong = (1 - a) + 2 * (1 - b) + 4 * (1 - c) + 8 * (1 - d) + 16 * (1 - e);
    if (wrong <= 24) word ^= 1u << (wrong - 1);
  }
  if (error) *error = 0;
  return Hamming2418Data(word);
}

int HasOddParity(const uint8_t* packet, int position) { return Parity(packet[position]); }

uint8_t Hamming84Encode(int nibble) {
  const int d1 = Bit(nibble, 0), d2 = Bit(nibble, 1), d3 = Bit(nibble, 2), d4 = Bit(nibble, 3);
  const int p1 = 1 ^ d1 ^ d3 ^ d4;
  const int p2 = 1 ^ d1 ^ d2 ^ d4;
  const int p3 = 1 ^ d1 ^ d2 ^ d3;
  unsigned byte = p1 | d1 << 1 | p2 << 2 | d2 << 3 | p3 << 4 | d3 << 5 | d4 << 7;
  if (!Parity(byte)) byte |= 1u << 6;  // P4 makes the whole byte odd
  return static_cast<uint8_t>(byte);
}

void Hamming2418Encode(uint32_t value, uint8_t out[3]) {
  uint32_t word = Bit(value, 0) << 2 | ((value >> 1) & 0x7) << 4 | ((value >> 4) & 0x7F) << 8 |
                  ((value >> 11) & 0x7F) << 16;
  // Each protection bit lies in exactly one of the checks A-E; set it so that
  // check comes out odd, then the last bit makes the whole word odd.
  if (!Parity(word & kCheckA)) word |= 1u << 0;
  if (!Parity(word & kCheckB)) word |= 1u << 1;
  if (!Parity(word & kCheckC)) word |= 1u << 3;
  if (!Parity(word & kCheckD)) word |= 1u << 7;
  if (!Parity(word & kCheckE)) word |= 1u << 15;
  if (!Parity(word)) word |= 1u << 23;
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(word >> 16);
}

uint8_t WithOddParity(uint8_t character) {
  const unsigned c = character & 0x7F;
  return static_cast<uint8_t>(Parity(c) ? c : c | 0x80);
}

int PacketMagazine(const uint8_t* packet) { return Hamming84Decode(packet, 0) & 7; }

int PacketNumber(const uint8_t* packet) {
  return Hamming84Decode(packet, 1) << 1 | Bit(Hamming84Decode(packet, 0), 3);
}

int DesignationCode(const uint8_t* packet, int* error) { return Hamming84Decode(packet, 2, error); }

int HeaderPageNumber(const uint8_t* packet) { return Hamming84Byte(packet, 2); }

int HeaderSubcode(const uint8_t* packet) {
  const int s1 = Hamming84Decode(packet, 4);
  const int s2 = Hamming84Decode(packet, 5) & 0x7;
  const int s3 = Hamming84Decode(packet, 6);
  const int s4 = Hamming84Decode(packet, 7) & 0x3;
  return s4 << 12 | s3 << 8 | s2 << 4 | s1;
}

int HeaderSubPageNumber(const uint8_t* packet) {
  const int subcode = HeaderSubcode(packet);
  if (subcode == 0x3F7F) return 0;
  return (subcode & 0xF) + 10 * ((subcode >> 4) & 0x7);
}

int SubPageIndexFromNumber(int subPageNumber) { return subPageNumber >= 2 ? subPageNumber - 1 : 0; }

int HeaderSubPageIndex(const uint8_t* packet) {
  return SubPageIndexFromNumber(HeaderSubPageNumber(packet));
}

int HeaderControl(const uint8_t* packet, int position) { return Hamming84Decode(packet, position); }

bool HeaderHasControl(const uint8_t* packet, Control bit) {
  struct Place {
    uint8_t position, bit;
  };
  static constexpr Place kPlaces[] = {
      {5, 3},                          // C4
      {7, 2}, {7, 3},                  // C5, C6
      {8, 0}, {8, 1}, {8, 2}, {8, 3},  // C7-C10
      {9, 0}, {9, 1}, {9, 2}, {9, 3},  // C11-C14
  };
  const Place place = kPlaces[static_cast<int>(bit)];
  return Bit(HeaderControl(packet, place.position), place.bit);
}

int HeaderTextByte(const uint8_t* packet, int position) {
  const int c = packet[position] & 0x7F;
  return (c >= 0x10 && c <= 0x17) ? 0x20 : c;
}

bool TripletIsColumn(const uint8_t* packet, int triplet) {
  return TripletAddress(Hamming2418Decode(packet, TripletPosition(triplet))) < 40;
}

bool TripletIsRow(const uint8_t* packet, int triplet) {
  return TripletAddress(Hamming2418Decode(packet, TripletPosition(triplet))) >= 40;
}

int TripletMode(const uint8_t* packet, int triplet, TripletClass cls) {
  const int32_t value = Hamming2418Decode(packet, TripletPosition(triplet));
  const bool isRow = TripletAddress(value) >= 40;
  if (isRow != (cls == TripletClass::Row)) return -1;
  return TripletModeBits(value);
}

bool IsAddressValid(const uint8_t* packet) { return Hamming84Ok(packet, 0, 1); }

bool IsHeaderValid(const uint8_t* packet) { return Hamming84Ok(packet, 2, 9); }

bool IsTripletPacketValid(const uint8_t* packet) {
  if (!Hamming84Ok(packet, 2, 2)) return false;
  for (int t = 0; t < kTripletsPerPacket; ++t) {
    int error = 0;
    Hamming2418Decode(packet, TripletPosition(t), &error);
    if (error) return false;
  }
  return true;
}

bool IsLinkPacketValid(const uint8_t* packet) { return Hamming84Ok(packet, 2, 39); }

bool IsServiceFormat1Valid(const uint8_t* packet) {
  return Hamming84Ok(packet, 2, 8) && ParityOk(packet, 22, 41);
}

bool IsServiceFormat2Valid(const uint8_t* packet) {
  return IsServiceFormat1Valid(packet) && Hamming84Ok(packet, 9, 21);
}

}  // namespace ttx
