// One cached subpage and the rules by which a new transmission replaces or
// is merged into it.
//
// Implementation notes.  The header's control bits decide (H is the header
// received):
//   C6 (subtitle) set:      wiped when C4 (erase page) is set or C8 (update)
//                           is clear; H replaces the header.
//   C6 clear, C8 set:       not wiped; the parity-good bytes 2-41 of H are
//                           copied over the header.
//   C6 clear, C8 clear:     wiped unless "Ignore Update" is on; H replaces
//                           the header.
// Then each non-empty display row received is copied into an empty row, or
// merged byte by byte (parity-good bytes 2-41 win) into a filled one; rows
// not received keep what the wipe left.  The data rows (X/26-X/28) always
// follow the latest transmission, empty rows included, since their Hamming
// coding carries no parity to merge by.
//
// An update merges header bytes 2-41 only, keeping the stored address bytes;
// a subpage that has no header yet (its first transmission is an update)
// takes the received header whole, since merging into the cleared header
// would leave address bytes 0 and the page would read as having no header.
#include "SubPageCache.h"

#include <cstring>

namespace ttx {
namespace {

constexpr int kFirstMergedByte = 2;  // the address bytes are never merged

void MergeParityGoodBytes(uint8_t* row, const uint8_t* received) {
  for (int i = kFirstMergedByte; i < kPacketSize; ++i) {
    if (HasOddParity(received, i)) row[i] = received[i];
  }
}

}  // namespace

CSubPageCache::CSubPageCache() { ClearPageRecord(m_record.page); }

void CSubPageCache::Store(const PageRecord& received, bool ignoreUpdate) {
  PageRecord& page = m_record.page;
  const uint8_t* header = received.Header;
  const bool subtitle = HeaderHasControl(header, Control::C6);
  const bool update = HeaderHasControl(header, Control::C8);

  if (!subtitle && update && !IsRowEmpty(page.Header)) {
    MergeParityGoodBytes(page.Header, header);
  } else if (!subtitle && update) {
    std::memcpy(page.Header, header, kPacketSize);
  } else {
    const bool wipe = subtitle ? (!update || HeaderHasControl(header, Control::C4))
                               : !ignoreUpdate;
    if (wipe) ClearPageRecord(page);
    std::memcpy(page.Header, header, kPacketSize);
  }

  for (int r = 0; r < kDisplayRows; ++r) {
    const uint8_t* row = received.Display[r];
    if (IsRowEmpty(row)) continue;
    if (IsRowEmpty(page.Display[r])) {
      std::memcpy(page.Display[r], row, kPacketSize);
    } else {
      MergeParityGoodBytes(page.Display[r], row);
    }
  }

  std::memcpy(page.Data1, received.Data1, sizeof page.Data1);
  std::memcpy(page.FastText, received.FastText, sizeof page.FastText);
  std::memcpy(page.Data2, received.Data2, sizeof page.Data2);
  std::memcpy(page.Data3, received.Data3, sizeof page.Data3);
  m_valid = true;
}

}  // namespace ttx
