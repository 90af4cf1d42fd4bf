// World System Teletext packet coding: Hamming 8/4, Hamming 24/18, odd parity,
// the address and page-header fields and the validity tests that decide
// whether a packet is taken.
//
// A packet is 42 bytes in transmission order; bit 0 of a byte is its least
// significant bit and is transmitted first.  Byte 0 carries the magazine and
// the lowest bit of the packet number, byte 1 the upper four bits (both
// Hamming 8/4).  Magazine value 0 stands for magazine 8; every interface
// carries the raw value 0-7.
//
// Every function is a pure function of the bytes given: no state, no
// allocation, callable from any thread.  Callers MUST pass positions inside
// the packet (a position plus the bytes it spans at most 41); the functions
// do not check, as they run per packet on the hot path.  Decoders report an
// uncorrectable input through the optional `error` output (1 uncorrectable,
// 0 otherwise) and return 0 for it.
//
// Hot: the decoders and field readers run for every packet, and the
// eight-byte forms for every row merged, so they are inline here, the
// decoders over tables built at compile time from the decoding rules
// themselves (so a table cannot disagree with its rule).  The encoders and
// the validity tests, which loop, live in PacketCoding.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace ttx {

inline constexpr int kPacketSize = 42;
inline constexpr int kTripletsPerPacket = 13;

// ---- Tables (implementation detail of the inline decoders) ------------------

namespace coding {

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

// Byte -> 4-bit value, -1 for two bits in error.
inline constexpr std::array<int8_t, 256> kHamming84 = MakeHamming84Table();

// Hamming 24/18 works on the triplet as one 24-bit word in which bit k-1 is
// transmitted bit k (position k).  Checks A-E are the parities of the word
// under these masks, F the parity of the whole word; a good triplet has all
// six odd.
inline constexpr uint32_t kCheckMasks[6] = {
    0x555555,  // A: positions 1, 3, 5, ..., 23
    0x666666,  // B: positions 2, 3, 6, 7, ..., 22, 23
    0x787878,  // C: positions 4-7, 12-15, 20-23
    0x007F80,  // D: positions 8-15
    0x7F8000,  // E: positions 16-23
    0xFFFFFF,  // F: every position
};

// The 18 data bits of a word: positions 3, 5-7, 9-15, 17-23.
constexpr uint32_t Hamming2418Data(uint32_t word) {
  return Bit(word, 2) | ((word >> 4) & 0x7) << 1 | ((word >> 8) & 0x7F) << 4 |
         ((word >> 16) & 0x7F) << 11;
}

// Both the checks and the data are linear in the bits of the word, so they
// are the XOR of what each of its three bytes contributes.  An entry holds
// the byte's contribution to checks A-F in bits 0-5 and to the data in bits
// 8-25.
inline constexpr uint32_t kChecksAllOdd = 0x3F;
inline constexpr int kDataShift = 8;

constexpr std::array<std::array<uint32_t, 256>, 3> MakeHamming2418Table() {
  std::array<std::array<uint32_t, 256>, 3> table{};
  for (int k = 0; k < 3; ++k) {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t word = b << (8 * k);
      uint32_t entry = Hamming2418Data(word) << kDataShift;
      for (int check = 0; check < 6; ++check) {
        entry |= static_cast<uint32_t>(Parity(word & kCheckMasks[check])) << check;
      }
      table[k][b] = entry;
    }
  }
  return table;
}

inline constexpr std::array<std::array<uint32_t, 256>, 3> kHamming2418 = MakeHamming2418Table();

}  // namespace coding

// ---- Codings ---------------------------------------------------------------

// 4-bit value of the Hamming 8/4 byte at `position`.
inline int Hamming84Decode(const uint8_t* packet, int position, int* error = nullptr) {
  const int value = coding::kHamming84[packet[position]];
  if (error) *error = value < 0;
  return value < 0 ? 0 : value;
}

// Decoded byte at `position` OR decoded byte at `position + 1` shifted left
// by 4; decoding errors are ignored (as the page number needs).
inline int Hamming84Byte(const uint8_t* packet, int position) {
  return Hamming84Decode(packet, position) | Hamming84Decode(packet, position + 1) << 4;
}

// 18-bit value of the Hamming 24/18 triplet at `position` (3 bytes).
//
// The rule: when every check A-E is odd the data is taken as it stands
// (whatever F says: an error in position 24, the last protection bit).
// Otherwise an odd F means two errors, uncorrectable; an even F means one,
// and the failed checks, read as a binary number (A = 1 ... E = 16), give
// its position, which is corrected when it is 1-24.
inline int32_t Hamming2418Decode(const uint8_t* packet, int position, int* error = nullptr) {
  const uint32_t sum = coding::kHamming2418[0][packet[position]] ^
                       coding::kHamming2418[1][packet[position + 1]] ^
                       coding::kHamming2418[2][packet[position + 2]];
  const uint32_t checks = sum & coding::kChecksAllOdd;
  uint32_t data = sum >> coding::kDataShift;
  if (checks != coding::kChecksAllOdd) [[unlikely]] {
    const uint32_t failed = ~checks & 0x1F;  // checks A-E that came out even
    if (failed != 0) {
      if (checks & 0x20) {
        if (error) *error = 1;
        return 0;
      }
      if (failed <= 24) data ^= coding::Hamming2418Data(1u << (failed - 1));
    }
  }
  if (error) *error = 0;
  return static_cast<int32_t>(data);
}

// ---- Eight bytes at a time -------------------------------------------------
// Hot loops over whole rows work on 64-bit words loaded from 8 consecutive
// bytes (in either byte order: every byte is handled on its own).  These are
// the only implementations of their rules; the one-byte functions below are
// the same functions on a word holding one byte.

inline constexpr uint64_t kEachByte = 0x0101010101010101;

// 0xFF in each byte of `bytes` that has odd parity, 0x00 in the others.
// Folding the word onto itself (>> 4, >> 2, >> 1) leaves in bit 0 of each
// byte the XOR of that byte's eight bits: the shifts carry bits of the next
// byte only into bits 4-7, which bit 0 never reads.
inline uint64_t OddParityMask(uint64_t bytes) {
  uint64_t fold = bytes ^ (bytes >> 4);
  fold ^= fold >> 2;
  fold ^= fold >> 1;
  return (fold & kEachByte) * 0xFF;
}

// Header text: each byte AND 0x7F, the spacing attributes 0x10-0x17 (bits
// 3-6 reading 0010) turned into a space 0x20.  `marked` is 0 in exactly the
// bytes whose bits 3-6 read 0010; each of its bytes is at most 0x78, so
// adding 0x7F sets bit 7 of a byte exactly when it is not 0, and carries
// into no other byte.
inline uint64_t HeaderTextBytes(uint64_t bytes) {
  const uint64_t text = bytes & (0x7F * kEachByte);
  const uint64_t marked = (text & (0x78 * kEachByte)) ^ (0x10 * kEachByte);
  const uint64_t other = ((marked + 0x7F * kEachByte) >> 7) & kEachByte;
  const uint64_t spacing = (other ^ kEachByte) * 0xFF;
  return (text & ~spacing) | (0x20 * kEachByte & spacing);
}

// ---- One byte ----------------------------------------------------------------

// 1 when the byte at `position` has an odd number of set bits, else 0.
inline int HasOddParity(const uint8_t* packet, int position) {
  return static_cast<int>(OddParityMask(packet[position]) & 1);
}

// Encoders, the inverse of the decoders above, for generators and tests.
uint8_t Hamming84Encode(int nibble);                          // low 4 bits used
void Hamming2418Encode(uint32_t value, uint8_t out[3]);       // low 18 bits used
uint8_t WithOddParity(uint8_t character);                     // low 7 bits used

// ---- Address and header fields ---------------------------------------------

// Magazine 0-7 (0 is magazine 8) and packet number (row address) 0-31.
inline int PacketMagazine(const uint8_t* packet) { return Hamming84Decode(packet, 0) & 7; }
inline int PacketNumber(const uint8_t* packet) {
  return Hamming84Decode(packet, 1) << 1 | coding::Bit(Hamming84Decode(packet, 0), 3);
}

// Designation code of packets 26-31: the decoded byte 2 (0-15).
inline int DesignationCode(const uint8_t* packet, int* error = nullptr) {
  return Hamming84Decode(packet, 2, error);
}

// Page number of a header: tens in the high nibble, units in the low one, as
// transmitted.  0xFF marks a time-filling header.
inline int HeaderPageNumber(const uint8_t* packet) { return Hamming84Byte(packet, 2); }

// Subcode S4<<12 | S3<<8 | S2<<4 | S1 (at most 0x3F7F).
inline int HeaderSubcode(const uint8_t* packet) {
  const int s1 = Hamming84Decode(packet, 4);
  const int s2 = Hamming84Decode(packet, 5) & 0x7;
  const int s3 = Hamming84Decode(packet, 6);
  const int s4 = Hamming84Decode(packet, 7) & 0x3;
  return s4 << 12 | s3 << 8 | s2 << 4 | s1;
}

// Subpage number: 0 for subcode 0x3F7F, else S1 + 10 * S2 (0-85; S1 is taken
// as a plain 4-bit number).
inline int HeaderSubPageNumber(const uint8_t* packet) {
  const int subcode = HeaderSubcode(packet);
  if (subcode == 0x3F7F) return 0;
  return (subcode & 0xF) + 10 * ((subcode >> 4) & 0x7);
}

// Subpage index, the subpage key of the cache and of every server interface:
// subpage number - 1 when that number is 2 or more, else 0.
inline int SubPageIndexFromNumber(int subPageNumber) {
  return subPageNumber >= 2 ? subPageNumber - 1 : 0;
}
inline int HeaderSubPageIndex(const uint8_t* packet) {
  return SubPageIndexFromNumber(HeaderSubPageNumber(packet));
}

// Decoded value of header byte 5, 7, 8 or 9 (the control bits live there).
inline int HeaderControl(const uint8_t* packet, int position) {
  return Hamming84Decode(packet, position);
}

// The header control bits by name, with the byte and bit that carry each.
enum class Control : uint8_t {
  C4,   // erase page               byte 5 bit 3
  C5,   // newsflash                byte 7 bit 2
  C6,   // subtitle                 byte 7 bit 3
  C7,   // suppress header          byte 8 bit 0
  C8,   // update indicator         byte 8 bit 1
  C9,   // interrupted sequence     byte 8 bit 2
  C10,  // inhibit display          byte 8 bit 3
  C11,  // magazine serial          byte 9 bit 0
  C12,  // national option subset   byte 9 bits 1-3 (C12-C14)
  C13,
  C14,
};
inline bool HeaderHasControl(const uint8_t* packet, Control bit) {
  struct Place {
    uint8_t position, bit;
  };
  constexpr Place kPlaces[] = {
      {5, 3},                          // C4
      {7, 2}, {7, 3},                  // C5, C6
      {8, 0}, {8, 1}, {8, 2}, {8, 3},  // C7-C10
      {9, 0}, {9, 1}, {9, 2}, {9, 3},  // C11-C14
  };
  const Place place = kPlaces[static_cast<int>(bit)];
  return coding::Bit(HeaderControl(packet, place.position), place.bit);
}

// Header text byte at positions 10-41: the byte AND 0x7F, with the spacing
// attributes 0x10-0x17 turned into a space (0x20).  Parity is not checked.
inline int HeaderTextByte(const uint8_t* packet, int position) {
  return static_cast<int>(HeaderTextBytes(packet[position]));
}

// ---- Triplets --------------------------------------------------------------

// Triplet n (0-12) starts at byte 3 + 3n.  Address bits 0-5, mode bits 6-10,
// data bits 11-17.  Uncorrectable triplets decode as 0 and therefore count as
// column triplets of mode 0.
enum class TripletClass : uint8_t { Column, Row };
bool TripletIsColumn(const uint8_t* packet, int triplet);   // address 0-39
bool TripletIsRow(const uint8_t* packet, int triplet);      // address 40-63
// The 5-bit mode, or -1 when the triplet is not of class `cls`.
int TripletMode(const uint8_t* packet, int triplet, TripletClass cls);

inline constexpr int TripletAddress(int32_t triplet) { return triplet & 0x3F; }
inline constexpr int TripletModeBits(int32_t triplet) { return (triplet >> 6) & 0x1F; }
inline constexpr int TripletData(int32_t triplet) { return (triplet >> 11) & 0x7F; }

// ---- Validity tests --------------------------------------------------------
// A test passes when every byte it names decodes (corrected single-bit errors
// pass) or has odd parity; it stops at the first failing byte and never
// changes the packet.

inline bool IsAddressValid(const uint8_t* packet) {  // bytes 0-1 Hamming 8/4
  return coding::kHamming84[packet[0]] >= 0 && coding::kHamming84[packet[1]] >= 0;
}
bool IsHeaderValid(const uint8_t* packet);           // X/0: bytes 2-9 Hamming 8/4
bool IsTripletPacketValid(const uint8_t* packet);    // X/26, X/28, X/27/4-15: byte 2, triplets 0-12
bool IsLinkPacketValid(const uint8_t* packet);       // X/27/0-3: bytes 2-39 Hamming 8/4
bool IsServiceFormat1Valid(const uint8_t* packet);   // 8/30/0-1: bytes 2-8 Hamming, 22-41 parity
bool IsServiceFormat2Valid(const uint8_t* packet);   // 8/30/2-3: format 1 and bytes 9-21 Hamming

}  // namespace ttx
