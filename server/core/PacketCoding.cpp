// World System Teletext packet coding: the encoders and the validity tests.
// The decoders, and the tables they run over, are inline in PacketCoding.h.
#include "PacketCoding.h"

namespace ttx {

using coding::Bit;
using coding::Parity;

namespace {

bool Hamming84Ok(const uint8_t* packet, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (coding::kHamming84[packet[i]] < 0) return false;
  }
  return true;
}

bool ParityOk(const uint8_t* packet, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (!HasOddParity(packet, i)) return false;
  }
  return true;
}

int TripletPosition(int triplet) { return 3 + 3 * triplet; }

}  // namespace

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
  constexpr int kProtectionBit[5] = {0, 1, 3, 7, 15};  // positions 1, 2, 4, 8, 16
  for (int check = 0; check < 5; ++check) {
    if (!Parity(word & coding::kCheckMasks[check])) word |= 1u << kProtectionBit[check];
  }
  if (!Parity(word)) word |= 1u << 23;
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(word >> 16);
}

uint8_t WithOddParity(uint8_t character) {
  const unsigned c = character & 0x7F;
  return static_cast<uint8_t>(Parity(c) ? c : c | 0x80);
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
