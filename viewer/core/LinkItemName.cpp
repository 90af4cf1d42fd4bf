// Link item names: formatting, parsing and the item of a display name.
#include "LinkItemName.h"

#include <cstdio>

namespace ttx {

namespace {

constexpr size_t kGroupChars = 3;
constexpr size_t kGroups = 8;

// The number written by the leading digits of `group` (0 without any).
int LeadingNumber(std::wstring_view group) {
  // Reading stops at the first non-digit: "12a" gives 12, and " 12" gives 0. Three digits cannot
  // exceed 999.
  int value = 0;
  for (wchar_t c : group) {
    if (c < L'0' || c > L'9') break;
    value = value * 10 + (c - L'0');
  }
  return value;
}

bool IsDelimiter(wchar_t c) { return c == L'!' || c == L'/' || c == L':' || c == L'[' || c == L'\\'; }

}  // namespace

std::wstring FormatLinkItemName(const LinkTarget& target) {
  const int groups[kGroups] = {target.Channel,         target.Magazine,         target.Page,
                               target.SubPage,         target.Cells.FirstRow,   target.Cells.LastRow,
                               target.Cells.FirstColumn, target.Cells.LastColumn};
  std::wstring name;
  for (int value : groups) {
    wchar_t group[16];
    // Values from 0 to 999 fill exactly three characters each.
    std::swprintf(group, std::size(group), L"%03d", value);
    name += group;
  }
  return name;
}

LinkTarget ParseLinkItemName(std::wstring_view name) {
  int groups[kGroups] = {};
  // A short name leaves the later groups at 0: "001002" gives channel 1, magazine 2, and zero for
  // the rest.
  for (size_t i = 0; i < kGroups && i * kGroupChars < name.size(); ++i)
    groups[i] = LeadingNumber(name.substr(i * kGroupChars, kGroupChars));
  const auto byte = [](int value) { return static_cast<uint8_t>(value); };
  LinkTarget target;
  target.Channel = static_cast<int16_t>(groups[0]);
  target.Magazine = static_cast<uint8_t>(groups[1]);
  target.Page = static_cast<uint8_t>(groups[2]);
  target.SubPage = static_cast<uint8_t>(groups[3]);
  // The name puts both rows before both columns, while the brace order here takes groups 4, 6, 5,
  // 7. Each value is cut to a byte, so 300 becomes 44.
  target.Cells = {byte(groups[4]), byte(groups[6]), byte(groups[5]), byte(groups[7])};
  return target;
}

DisplayNameItem TakeDisplayNameItem(std::wstring_view displayName) {
  size_t start = 0;
  while (start < displayName.size() && IsDelimiter(displayName[start])) ++start;
  size_t end = start;
  while (end < displayName.size() && end - start < kMaxLinkItemChars && !IsDelimiter(displayName[end])) ++end;
  return {displayName.substr(start, end - start), end};
}

}  // namespace ttx
