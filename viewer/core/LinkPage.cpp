// Page links: going to the page, and the page-number detector.
#include "LinkPage.h"

#include <cctype>

namespace ttx {

namespace {

constexpr int kNumberLength = 3;
constexpr uint8_t kSpace = 0x20;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// What may stand before a page number: a blank, "P" or punctuation.
bool IsPageNumberLead(uint8_t c) {
  return c <= kSpace || c == 'P' || c == 'p' || (c < 0x80 && std::ispunct(c));
}

}  // namespace

bool CLinkPage::Activate(LinkWindow& window) {
  if (m_magazine < 8) window.PostGotoPage(PackPageAddress({kCurrentStation, m_magazine, m_page, 0, {}}));
  return true;
}

LinkMatch CLinkPage::Detect(const uint8_t* row, int position) {
  const int p = position;
  if (p < 0 || p + kNumberLength > kPacketSize) return {};
  if (row[p] < '1' || row[p] > '8') return {};
  if (p > 0 && !IsPageNumberLead(row[p - 1])) return {};
  if (!IsDigit(row[p + 1]) || !IsDigit(row[p + 2])) return {};
  if (p + kNumberLength < kPacketSize && row[p + kNumberLength] > kSpace) return {};
  m_magazine = static_cast<uint8_t>((row[p] - '0') & 7);  // magazine 8 is written 0
  m_page = static_cast<uint8_t>((row[p + 1] - '0') << 4 | (row[p + 2] - '0'));
  return {p, kNumberLength};
}

std::optional<LinkMenuEntry> CLinkPage::MenuEntry() const {
  return LinkMenuEntry{LinkMenuVerb::GoToPage, {}, m_magazine, m_page};
}

void CLinkFastText::Draw(LinkPainter& painter, int32_t dx, int32_t dy) const {
  if (m_label.empty() || Magazine() >= 8) return;
  CLinkPage::Draw(painter, dx, dy);
}

}  // namespace ttx
