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
//
// Hot: Store runs on every commit.  A wipe is not done as a clear of the
// whole record followed by the copies, but row by row: the header and the
// data slots take the received ones anyway, a display row received is
// copied, and only a display row not received is cleared, so no byte is
// written twice and the result is what clearing first would leave.  A new
// subpage is built the same way from its first transmission: in a cleared
// record every rule above comes to that wipe (the empty stored header is
// replaced, and every row received lands in an empty row).  Merging goes
// eight bytes at a time through OddParityMask.
#include "SubPageCache.h"

#include <cstring>

namespace ttx {
namespace {

constexpr int kFirstMergedByte = 2;  // the address bytes are never merged

// Bytes 2-41 of `received` that have odd parity replace those of `row`.
void MergeParityGoodBytes(uint8_t* row, const uint8_t* received) {
  static_assert((kPacketSize - kFirstMergedByte) % 8 == 0);
  for (int i = kFirstMergedByte; i < kPacketSize; i += 8) {
    uint64_t in, out;
    std::memcpy(&in, received + i, sizeof in);
    std::memcpy(&out, row + i, sizeof out);
    const uint64_t good = OddParityMask(in);
    out = (out & ~good) | (in & good);
    std::memcpy(row + i, &out, sizeof out);
  }
}

// Display row of a wiped record: the row received, or a cleared one.
void TakeDisplayRow(uint8_t* stored, const uint8_t* received) {
  if (IsRowEmpty(received)) {
    ClearDisplayRow(stored);
  } else {
    std::memcpy(stored, received, kPacketSize);
  }
}

uint8_t* DataBlock(PageRecord& page) {
  return reinterpret_cast<uint8_t*>(&page) + kDataBlockOffset;
}

const uint8_t* DataBlock(const PageRecord& page) {
  return reinterpret_cast<const uint8_t*>(&page) + kDataBlockOffset;
}

}  // namespace

CSubPageCache::CSubPageCache() { ClearPageRecord(m_record.page); }

CSubPageCache::CSubPageCache(const PageRecord& received) {
  PageRecord& page = m_record.page;
  std::memcpy(page.Header, received.Header, kPacketSize);
  for (int r = 0; r < kDisplayRows; ++r) TakeDisplayRow(page.Display[r], received.Display[r]);
  std::memcpy(DataBlock(page), DataBlock(received), kDataBlockSize);
  m_valid = true;
}

void CSubPageCache::Store(const PageRecord& received, bool ignoreUpdate) {
  PageRecord& page = m_record.page;
  const uint8_t* header = received.Header;
  const bool subtitle = HeaderHasControl(header, Control::C6);
  const bool update = HeaderHasControl(header, Control::C8);

  bool wipe = false;
  if (!subtitle && update && !IsRowEmpty(page.Header)) {
    MergeParityGoodBytes(page.Header, header);
  } else {
    if (subtitle || !update) {
      wipe = subtitle ? (!update || HeaderHasControl(header, Control::C4)) : !ignoreUpdate;
    }
    std::memcpy(page.Header, header, kPacketSize);
  }

  for (int r = 0; r < kDisplayRows; ++r) {
    const uint8_t* row = received.Display[r];
    uint8_t* stored = page.Display[r];
    if (wipe) {
      TakeDisplayRow(stored, row);
    } else if (IsRowEmpty(row)) {
      continue;
    } else if (IsRowEmpty(stored)) {
      std::memcpy(stored, row, kPacketSize);
    } else {
      MergeParityGoodBytes(stored, row);
    }
  }

  // Compared first: most data slots are empty in both records and a page is
  // mostly sent unchanged, and a block that is only read stays clean in the
  // cache (about 10% more packets/s on the benchmark than copying always).
  if (std::memcmp(DataBlock(page), DataBlock(received), kDataBlockSize) != 0) {
    std::memcpy(DataBlock(page), DataBlock(received), kDataBlockSize);
  }
  m_valid = true;
}

}  // namespace ttx
