// Telephone number links.
#include "LinkPhoneNumber.h"

namespace ttx {

namespace {

constexpr uint8_t kSpace = 0x20;
constexpr int kMinimumDigits = 6;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsSeparator(uint8_t c) { return c == '-' || c <= kSpace; }

}  // namespace

bool CLinkPhoneNumber::Activate(LinkWindow& window) {
  // The confirmation is modal: a new render may release the link from its
  // collection meanwhile, so the link keeps itself (and its number) alive.
  AddRef();
  window.Dial(m_number);
  Release();
  return true;
}

LinkMatch CLinkPhoneNumber::Detect(const uint8_t* row, int position) {
  if (position < 0 || position >= kPacketSize || !IsDigit(row[position])) return {};
  std::string number;
  int digits = 0;
  int end = position;
  for (; end < kPacketSize; ++end) {
    const uint8_t c = row[end];
    if (IsDigit(c)) {
      ++digits;
    } else if (!IsSeparator(c) || IsSeparator(row[end - 1])) {
      break;  // another character, or a second separator in a row
    }
    number += c < kSpace + 1 ? ' ' : static_cast<char>(c);
  }
  if (digits < kMinimumDigits) return {};
  if (IsSeparator(row[end - 1])) {
    --end;
    number.pop_back();
  }
  m_number = std::move(number);
  return {position, end - position};
}

std::optional<LinkMenuEntry> CLinkPhoneNumber::MenuEntry() const {
  return LinkMenuEntry{LinkMenuVerb::Dial, m_number};
}

}  // namespace ttx
