// The viewer's page address and its two 32-bit message forms: the packed
// address of WM_TT_GOTOPAGE and WM_TT_CHANGECHANNEL, and the packed
// selection that the search dialog sends with a found page.  Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ttx {

inline constexpr int16_t kCurrentStation = -1;
inline constexpr uint8_t kNoPart = 0xFF;  // magazine, page or subpage not given

struct PageAddress {
  int16_t Channel = kCurrentStation;  // -1 = the current station
  uint8_t Magazine = kNoPart;         // 0-7, magazine 8 written as 0
  uint8_t Page = kNoPart;             // two BCD digits, as transmitted
  uint8_t SubPage = kNoPart;          // 0-based subpage index
  std::string FileName;               // not empty = a page file

  bool operator==(const PageAddress&) const = default;
};

// Page 100 of the current station, subpage 0: where the viewer starts.
inline PageAddress StartPageAddress() { return {kCurrentStation, 1, 0x00, 0, {}}; }

// Bits 0-7 channel (0xFF = the current station), 8-15 magazine, 16-23
// page, 24-31 subpage.  A channel outside 0-254 cannot travel in 8 bits and
// is sent as the current station.
uint32_t PackPageAddress(const PageAddress& address);
PageAddress UnpackPageAddress(uint32_t packed);

// The magazine as the user reads it: 8 for 0.
inline int DisplayMagazine(uint8_t magazine) { return magazine == 0 ? 8 : magazine; }

// A run of characters on one row of the page record: byte positions First
// to Last inclusive.
struct PageSelection {
  uint8_t Row;
  uint8_t First;
  uint8_t Last;
};

// Bits 0-15 row x 42 + byte position of the first character, 16-31 the
// number of characters; 0 = no selection.  The value comes from another
// window, so a run that does not lie on one of rows 0-24 yields nothing
// rather than a selection outside the page.
std::optional<PageSelection> UnpackSelection(uint32_t packed);
uint32_t PackSelection(const PageSelection& selection);

}  // namespace ttx
