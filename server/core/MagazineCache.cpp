// One magazine of a station's cache.
#include "MagazineCache.h"

#include <utility>

namespace ttx {

CPageCache& CMagazineCache::PageForWrite(uint8_t page) {
  if (CPageCache* existing = FindPage(page)) return *existing;
  // Allocating before the resize means a throw from either step leaves m_pages unchanged.
  auto created = std::make_unique<CPageCache>();
  // Growing to page + 1 slots leaves the new lower entries null: page 5 on an empty array gives
  // six slots, 0-4 empty.
  if (page >= m_pages.size()) m_pages.resize(page + 1u);
  m_pages[page] = std::move(created);
  return *m_pages[page];
}

const CPageCache* CMagazineCache::FindPage(int page) const {
  return page >= 0 && static_cast<size_t>(page) < m_pages.size() ? m_pages[page].get() : nullptr;
}

CPageCache* CMagazineCache::FindPage(int page) {
  // Delegates to the const overload, so the bounds check exists only once.
  return const_cast<CPageCache*>(std::as_const(*this).FindPage(page));
}

}  // namespace ttx
