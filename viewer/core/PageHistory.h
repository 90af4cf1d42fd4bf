// The page window's history: every address shown through navigation, in
// order, and the position of the one on screen.  Portable.
//
// The list only grows: going back and then to a new page keeps the later
// entries (the new page is appended after them, preceded by the page that
// was on screen, so Back returns to it).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "PageAddress.h"

namespace ttx {

class PageHistory {
 public:
  static constexpr size_t kMenuEntries = 10;  // entries a Back or Forward menu lists

  // Records `address` as shown.  `current` is the address on screen: when
  // the position is not the last entry it is appended first.
  void Add(const PageAddress& current, const PageAddress& address);
  // Moves the position by `offset` entries, clamped to the list, and
  // returns the entry there; nothing when the history is empty.
  std::optional<PageAddress> Move(long offset);
  void Clear();

  bool Empty() const { return m_entries.empty(); }
  bool CanGoBack() const { return m_position > 0; }
  bool CanGoForward() const { return m_position + 1 < static_cast<long>(m_entries.size()); }
  long Position() const { return m_position; }  // -1 when empty
  const std::vector<PageAddress>& Entries() const { return m_entries; }

  // Up to kMenuEntries entries before the position, nearest first, or after
  // it, nearest first: the Back and Forward menus.
  std::vector<PageAddress> Before() const;
  std::vector<PageAddress> After() const;

 private:
  std::vector<PageAddress> m_entries;
  long m_position = -1;
};

}  // namespace ttx
