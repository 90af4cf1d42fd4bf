// The page record: one teletext page as the cache keeps it and as clients
// receive it, 74 rows of 42 bytes back to back.  It has exactly the layout
// of the IDL's TELETEXT_PAGE, pinned here (and again by the COM layer) by
// static_asserts, so the two are copied into each other byte for byte.
//
// Every row is a whole packet as received: two Hamming-coded address bytes,
// then the payload with parity bits and Hamming coding in place.  A row whose
// first two bytes are both 0 is empty.  Cleared rows have fixed contents: the
// header is ten 0 bytes and 32 spaces, a display row two 0 bytes and 40
// spaces, every data row (Data1, FastText, Data2, Data3) 42 zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PacketCoding.h"

namespace ttx {

inline constexpr int kDisplayRows = 25;   // packets X/1 - X/25
inline constexpr int kData1Rows = 16;     // X/26, by designation code
inline constexpr int kFastTextRows = 4;   // X/27, designation codes 0-3
inline constexpr int kData2Rows = 12;     // X/27, designation codes 4-15
inline constexpr int kData3Rows = 16;     // X/28, by designation code
// Data1, FastText, Data2 and Data3 follow each other in the record: together
// they are the 48 data slots, numbered in record order.
inline constexpr int kDataSlots = kData1Rows + kFastTextRows + kData2Rows + kData3Rows;

struct PageRecord {
  uint8_t Header[kPacketSize];
  uint8_t Display[kDisplayRows][kPacketSize];
  uint8_t Data1[kData1Rows][kPacketSize];
  uint8_t FastText[kFastTextRows][kPacketSize];
  uint8_t Data2[kData2Rows][kPacketSize];
  uint8_t Data3[kData3Rows][kPacketSize];
};

static_assert(sizeof(PageRecord) == 3108);
static_assert(offsetof(PageRecord, Header) == 0);
static_assert(offsetof(PageRecord, Display) == 42);
static_assert(offsetof(PageRecord, Data1) == 1092);
static_assert(offsetof(PageRecord, FastText) == 1764);
static_assert(offsetof(PageRecord, Data2) == 1932);
static_assert(offsetof(PageRecord, Data3) == 2436);

// The data slots are one block at the end of the record.
inline constexpr size_t kDataBlockOffset = offsetof(PageRecord, Data1);
inline constexpr size_t kDataBlockSize = sizeof(PageRecord) - kDataBlockOffset;
static_assert(kDataBlockSize == kDataSlots * kPacketSize);

inline bool IsRowEmpty(const uint8_t* row) { return row[0] == 0 && row[1] == 0; }

// Header: ten 0 bytes, then 32 spaces (also the cleared rolling header row).
inline void ClearHeaderRow(uint8_t* row) {
  constexpr int kControlBytes = 10;  // address, page number, subcode, control bits
  std::memset(row, 0, kControlBytes);
  std::memset(row + kControlBytes, ' ', kPacketSize - kControlBytes);
}
// Display row: two 0 bytes, then 40 spaces.
inline void ClearDisplayRow(uint8_t* row) {
  constexpr int kAddressBytes = 2;
  std::memset(row, 0, kAddressBytes);
  std::memset(row + kAddressBytes, ' ', kPacketSize - kAddressBytes);
}
// Every row of the record to its cleared contents.
void ClearPageRecord(PageRecord& page);

// Data slot 0-47 in record order: Data1 rows 0-15, FastText rows 16-19,
// Data2 rows 20-31, Data3 rows 32-47.
uint8_t* DataSlot(PageRecord& page, int slot);

}  // namespace ttx
