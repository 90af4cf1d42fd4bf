// The item name of a live OLE link: which page and which cells of it a
// linking application shows, as 24 decimal digits in eight groups of three
// (channel, magazine, page byte, subpage or 255 = follow the newest,
// top row, bottom row, left and right byte position), and the item part
// of a display name that the link container parses.  Portable.
//
// Item names come from other applications: any length and any characters
// MUST be taken without reading past them.  A parsed rectangle may lie off
// the page; the renderers and the text of a cell range refuse such ranges
// (the link's data is then blank).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PageRenderer.h"

namespace ttx {

inline constexpr uint8_t kFollowNewestSubPage = 255;
// The longest item a display name gives the container (MAX_PATH - 1).
inline constexpr size_t kMaxLinkItemChars = 259;

struct LinkTarget {
  int16_t Channel = 0;
  uint8_t Magazine = 0;
  uint8_t Page = 0;
  uint8_t SubPage = 0;  // kFollowNewestSubPage: the newest subpage
  CellRange Cells{0, 0, 0, 0};

  bool operator==(const LinkTarget&) const = default;
};

// "%03d" for each group in the order above.
std::wstring FormatLinkItemName(const LinkTarget& target);

// The groups of three characters from the left, each read as a decimal
// number (its leading digits; none or a missing group is 0) and cut to its
// field's width.  Characters after the eighth group are not read.
LinkTarget ParseLinkItemName(std::wstring_view name);

// The item of a display name: leading delimiters ('!', '/', ':', '[', '\')
// skipped, then the characters up to the next delimiter, at most
// kMaxLinkItemChars.  `eaten` counts every character taken, delimiters
// included.
struct DisplayNameItem {
  std::wstring_view item;
  size_t eaten = 0;
};
DisplayNameItem TakeDisplayNameItem(std::wstring_view displayName);

}  // namespace ttx
