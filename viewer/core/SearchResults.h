// The search dialog's rules that need no window: which found pages it
// lists, and how a match travels from the search's sink to the list and on
// to the page window.  Portable.
#pragma once

#include <cstdint>

namespace ttx {

// A page the user can type: both digits 0-9 (page byte at most 0x99, units
// digit 0-9).  Hexadecimal pages are found by the search but not listed.
bool IsListedSearchPage(uint8_t page);

// The match of a found page (position in the page text, row x 42 + byte
// position, and length) as a packed selection: length in bits 16-31,
// position in bits 0-15.  The values come from the server through COM: a
// position or length that does not fit its 16 bits gives 0, no selection.
uint32_t PackFoundText(int position, int length);

}  // namespace ttx
