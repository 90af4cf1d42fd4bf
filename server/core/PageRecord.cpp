// The page record's cleared-row conventions and data-slot numbering.
#include "PageRecord.h"

#include <cstring>

namespace ttx {
namespace {

constexpr int kHeaderControlBytes = 10;  // address, page number, subcode, control bits
constexpr int kRowAddressBytes = 2;

}  // namespace

void ClearHeaderRow(uint8_t* row) {
  std::memset(row, 0, kHeaderControlBytes);
  std::memset(row + kHeaderControlBytes, ' ', kPacketSize - kHeaderControlBytes);
}

void ClearPageRecord(PageRecord& page) {
  ClearHeaderRow(page.Header);
  for (auto& row : page.Display) {
    std::memset(row, 0, kRowAddressBytes);
    std::memset(row + kRowAddressBytes, ' ', kPacketSize - kRowAddressBytes);
  }
  std::memset(page.Data1, 0, sizeof page.Data1);
  std::memset(page.FastText, 0, sizeof page.FastText);
  std::memset(page.Data2, 0, sizeof page.Data2);
  std::memset(page.Data3, 0, sizeof page.Data3);
}

uint8_t* DataSlot(PageRecord& page, int slot) {
  if (slot < kData1Rows) return page.Data1[slot];
  slot -= kData1Rows;
  if (slot < kFastTextRows) return page.FastText[slot];
  slot -= kFastTextRows;
  if (slot < kData2Rows) return page.Data2[slot];
  return page.Data3[slot - kData2Rows];
}

}  // namespace ttx
