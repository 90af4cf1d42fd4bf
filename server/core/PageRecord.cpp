// The page record's cleared-row conventions and data-slot numbering.
#include "PageRecord.h"

#include <cstring>

namespace ttx {

// Every row ends up empty by IsRowEmpty, since the header, display and data rows all get 0 in
// their first two bytes.
void ClearPageRecord(PageRecord& page) {
  ClearHeaderRow(page.Header);
  for (auto& row : page.Display) ClearDisplayRow(row);
  std::memset(page.Data1, 0, sizeof page.Data1);
  std::memset(page.FastText, 0, sizeof page.FastText);
  std::memset(page.Data2, 0, sizeof page.Data2);
  std::memset(page.Data3, 0, sizeof page.Data3);
}

// The slot is not range-checked. Example: slot 25 is not below 16, leaving 9; 9 is not below 4,
// leaving 5; 5 is below 12, so the result is Data2[5].
uint8_t* DataSlot(PageRecord& page, int slot) {
  if (slot < kData1Rows) return page.Data1[slot];
  slot -= kData1Rows;
  if (slot < kFastTextRows) return page.FastText[slot];
  slot -= kFastTextRows;
  if (slot < kData2Rows) return page.Data2[slot];
  return page.Data3[slot - kData2Rows];
}

}  // namespace ttx
