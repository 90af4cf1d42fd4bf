// One cached page: subpage storage, rotation pruning and the subpage search.
#include "PageCache.h"

#include <algorithm>
#include <utility>

namespace ttx {

SubPageStored CPageCache::AddSubPage(uint8_t index, const PageRecord& received, bool ignoreUpdate) {
  SubPageStored stored;
  const size_t slots = m_subPages.size();
  // A slot below the lowest index ever created is empty, except when a page
  // read from a cache file carried an inconsistent lowest index: a fresh
  // object then replaces what is there.
  if (index < m_lowestIndex || index >= slots || !m_subPages[index]) {
    auto created = std::make_unique<CSubPageCache>(received);
    if (index >= slots) m_subPages.resize(index + 1u);
    m_subPages[index] = std::move(created);
    m_lowestIndex = std::min(m_lowestIndex, index);
    stored.newSlot = true;
  } else {
    m_subPages[index]->Store(received, ignoreUpdate);
  }
  CSubPageCache& subPage = *m_subPages[index];

  // The subpage stored last always exists, so the array reaches past it.
  if (index < m_lastIndex) m_subPages.resize(m_lastIndex + 1u);
  m_lastIndex = index;

  stored.subPageHasSinks = !subPage.Sinks().Empty();
  stored.pageHasSinks = !m_sinks.Empty();
  return stored;
}

const CSubPageCache* CPageCache::SubPage(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_subPages.size() ? m_subPages[index].get()
                                                                       : nullptr;
}

CSubPageCache* CPageCache::SubPage(int index) {
  return const_cast<CSubPageCache*>(std::as_const(*this).SubPage(index));
}

const CSubPageCache* CPageCache::Find(uint8_t& subPage, int32_t revBias) const {
  const int slots = SlotCount();
  const int wanted = subPage;
  if (slots == 0) return nullptr;
  // Only slots below the count taken as a byte take part.
  auto slot = [&](int index) { return index < slots ? SubPage(index) : nullptr; };
  if (const CSubPageCache* exact = slot(wanted)) return exact;
  if (revBias == -1) return nullptr;

  auto tryIndex = [&](int index) {
    subPage = static_cast<uint8_t>(index);
    return slot(index);
  };
  if (revBias == 0) {
    for (uint8_t i = static_cast<uint8_t>(wanted + 1); i < slots; ++i) {
      if (const CSubPageCache* found = tryIndex(i)) return found;
    }
    subPage = 0;  // the wrap leaves 0 even when nothing below subPage is tried
    for (int i = 0; i < wanted && i < slots; ++i) {
      if (const CSubPageCache* found = tryIndex(i)) return found;
    }
    return nullptr;
  }
  for (int8_t i = static_cast<int8_t>(wanted - 1); i >= 0; --i) {
    if (const CSubPageCache* found = tryIndex(i)) return found;
  }
  for (int i = slots - 1; i > wanted; --i) {
    if (const CSubPageCache* found = tryIndex(i)) return found;
  }
  return nullptr;
}

}  // namespace ttx
