// Web address links.
#include "LinkURL.h"

#include <cstring>

namespace ttx {

namespace {
constexpr uint8_t kSpace = 0x20;
constexpr int kPrefixLength = 4;  // "www." and "http"
// Detect compares four bytes at the start and wants one byte after them, so a start past this
// would read beyond the row.
constexpr int kLastStart = kPacketSize - kPrefixLength - 1;  // a byte after the prefix
}

bool CLinkURL::Activate(LinkWindow& window) {
  window.OpenWebAddress(m_url);
  return true;
}

LinkMatch CLinkURL::Detect(const uint8_t* row, int position) {
  if (position < 0 || position > kLastStart) return {};
  const char* at = reinterpret_cast<const char*>(row + position);
  if (std::memcmp(at, "www.", kPrefixLength) != 0 && std::memcmp(at, "http", kPrefixLength) != 0) return {};
  int end = position;
  while (end < kPacketSize && row[end] > kSpace) ++end;
  m_url.assign(row + position, row + end);
  return {position, end - position};
}

std::optional<LinkMenuEntry> CLinkURL::MenuEntry() const { return LinkMenuEntry{LinkMenuVerb::Visit, m_url}; }

}  // namespace ttx
