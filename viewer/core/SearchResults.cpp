// The search dialog's rules.
#include "SearchResults.h"

namespace ttx {

// 0x45 is listed; 0x4A fails the units-digit test and 0xA5 fails the 0x99 bound.
bool IsListedSearchPage(uint8_t page) { return (page & 0x0F) <= 9 && page <= 0x99; }

uint32_t PackFoundText(int position, int length) {
  if (position < 0 || position > 0xFFFF || length < 0 || length > 0xFFFF) return 0;
  return static_cast<uint32_t>(length) << 16 | static_cast<uint32_t>(position);
}

}  // namespace ttx
