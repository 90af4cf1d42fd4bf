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
#pragma once

#include <cstdint>

namespace ttx {

inline constexpr int kPacketSize = 42;
inline constexpr int kTripletsPerPacket = 13;

// ---- Codings ---------------------------------------------------------------

// 4-bit value of the Hamming 8/4 byte at `position`.
int Hamming84Decode(const uint8_t* packet, int position, int* error = nullptr);

// Decoded byte at `position` OR decoded byte at `position + 1` shifted left
// by 4; decoding errors are ignored (as the page number needs).
int Hamming84Byte(const uint8_t* packet, int position);

// 18-bit value of the Hamming 24/18 triplet at `position` (3 bytes).
int32_t Hamming2418Decode(const uint8_t* packet, int position, int* error = nullptr);

// 1 when the byte at `position` has an odd number of set bits, else 0.
int HasOddParity(const uint8_t* packet, int position);

// Encoders, the inverse of the decoders above, for generators and tests.
uint8_t Hamming84Encode(int nibble);                          // low 4 bits used
void Hamming2418Encode(uint32_t value, uint8_t out[3]);       // low 18 bits used
uint8_t WithOddParity(uint8_t character);                     // low 7 bits used

// ---- Address and header fields ---------------------------------------------

// Magazine 0-7 (0 is magazine 8) and packet number (row address) 0-31.
int PacketMagazine(const uint8_t* packet);
int PacketNumber(const uint8_t* packet);

// Designation code of packets 26-31: the decoded byte 2 (0-15).
int DesignationCode(const uint8_t* packet, int* error = nullptr);

// Page number of a header: tens in the high nibble, units in the low one, as
// transmitted.  0xFF marks a time-filling header.
int HeaderPageNumber(const uint8_t* packet);

// Subcode S4<<12 | S3<<8 | S2<<4 | S1 (at most 0x3F7F).
int HeaderSubcode(const uint8_t* packet);

// Subpage number: 0 for subcode 0x3F7F, else S1 + 10 * S2 (0-85; S1 is taken
// as a plain 4-bit number).
int HeaderSubPageNumber(const uint8_t* packet);

// Subpage index, the subpage key of the cache and of every server interface:
// subpage number - 1 when that number is 2 or more, else 0.
int SubPageIndexFromNumber(int subPageNumber);
int HeaderSubPageIndex(const uint8_t* packet);

// Decoded value of header byte 5, 7, 8 or 9 (the control bits live there).
int HeaderControl(const uint8_t* packet, int position);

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
bool HeaderHasControl(const uint8_t* packet, Control bit);

// Header text byte at positions 10-41: the byte AND 0x7F, with the spacing
// attributes 0x10-0x17 turned into a space (0x20).  Parity is not checked.
int HeaderTextByte(const uint8_t* packet, int position);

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

bool IsAddressValid(const uint8_t* packet);          // bytes 0-1 Hamming 8/4
bool IsHeaderValid(const uint8_t* packet);           // X/0: bytes 2-9 Hamming 8/4
bool IsTripletPacketValid(const uint8_t* packet);    // X/26, X/28, X/27/4-15: byte 2, triplets 0-12
bool IsLinkPacketValid(const uint8_t* packet);       // X/27/0-3: bytes 2-39 Hamming 8/4
bool IsServiceFormat1Valid(const uint8_t* packet);   // 8/30/0-1: bytes 2-8 Hamming, 22-41 parity
bool IsServiceFormat2Valid(const uint8_t* packet);   // 8/30/2-3: format 1 and bytes 9-21 Hamming

}  // namespace ttx
