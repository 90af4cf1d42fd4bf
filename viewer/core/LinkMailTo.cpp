// E-mail links.
#include "LinkMailTo.h"

#include <algorithm>

namespace ttx {

namespace {
constexpr uint8_t kSpace = 0x20;
}

bool CLinkMailTo::Activate(LinkWindow& window) {
  window.OpenMail(m_address);
  return true;
}

LinkMatch CLinkMailTo::Detect(const uint8_t* row, int position) {
  if (position < 0 || position >= kPacketSize || row[position] != '@') return {};
  int first = position;
  while (first > 0 && row[first - 1] > kSpace) --first;
  int last = position;
  while (last + 1 < kPacketSize && row[last + 1] > kSpace) ++last;
  if (first == position || last == position) return {};
  // A "." after the "@" and before the last byte: a domain with a dot in it.
  if (std::find(row + position + 1, row + last, '.') == row + last) return {};
  m_address.assign(row + first, row + last + 1);
  return {first, last - first + 1};
}

std::optional<LinkMenuEntry> CLinkMailTo::MenuEntry() const {
  return LinkMenuEntry{LinkMenuVerb::SendEmail, m_address};
}

}  // namespace ttx
