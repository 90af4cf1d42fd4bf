// The page window's history list.
#include "PageHistory.h"

#include <algorithm>

namespace ttx {

void PageHistory::Add(const PageAddress& current, const PageAddress& address) {
  // Example: with entries A B C and the position on A, Add(A, D) gives A B C A D with the position
  // on D, so Back reaches A first.
  if (CanGoForward()) m_entries.push_back(current);
  m_entries.push_back(address);
  m_position = static_cast<long>(m_entries.size()) - 1;
}

std::optional<PageAddress> PageHistory::Move(long offset) {
  if (m_entries.empty()) return std::nullopt;
  const long last = static_cast<long>(m_entries.size()) - 1;
  // Clamp in long arithmetic with the offset bounded first, so no sum overflows.
  const long bounded = std::clamp(offset, -last - 1, last + 1);
  // Example: with five entries at position 2, Move(-10) bounds the offset to -5, and the position
  // clamps from -3 to 0.
  m_position = std::clamp(m_position + bounded, 0L, last);
  return m_entries[static_cast<size_t>(m_position)];
}

void PageHistory::Clear() {
  m_entries.clear();
  m_position = -1;
}

std::vector<PageAddress> PageHistory::Before() const {
  std::vector<PageAddress> entries;
  for (long index = m_position - 1; index >= 0 && entries.size() < kMenuEntries; --index)
    entries.push_back(m_entries[static_cast<size_t>(index)]);
  return entries;
}

std::vector<PageAddress> PageHistory::After() const {
  std::vector<PageAddress> entries;
  // When the history is empty the position is -1, so this starts at 0 and the loop ends at once.
  for (size_t index = static_cast<size_t>(m_position + 1);
       index < m_entries.size() && entries.size() < kMenuEntries; ++index)
    entries.push_back(m_entries[index]);
  return entries;
}

}  // namespace ttx
