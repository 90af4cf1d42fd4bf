// One magazine of a station's cache: its pages by page number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "PageCache.h"
#include "PageRecord.h"

namespace ttx {

class CMagazineCache {
 public:
  // The page `page`, created (growing the page array) when absent.  MAY throw
  // std::bad_alloc, before anything has changed.
  CPageCache& PageForWrite(uint8_t page);

  // The page `page`, or null when it is not cached.
  CPageCache* FindPage(int page);
  const CPageCache* FindPage(int page) const;

  // Stores a completed page as subpage `index` of page `page` (see
  // CPageCache::AddSubPage).  MAY throw std::bad_alloc, before anything has
  // changed.
  SubPageStored AddSubPage(uint8_t page, uint8_t index, const PageRecord& received,
                           bool ignoreUpdate) {
    return PageForWrite(page).AddSubPage(index, received, ignoreUpdate);
  }

  // 16 rows that nothing writes (always zero): the cache file carries them.
  using ReservedRows = uint8_t[16][kPacketSize];
  const ReservedRows& Reserved() const { return m_reservedRows; }

  // ---- Cache files (CacheFile.h) ----
  // Length of the page array: the highest page number stored + 1.
  size_t PageArrayLength() const { return m_pages.size(); }
  // Takes the pages of a magazine read from a cache file (entries MAY be null).
  void Load(std::vector<std::unique_ptr<CPageCache>> pages) noexcept { m_pages = std::move(pages); }

 private:
  std::vector<std::unique_ptr<CPageCache>> m_pages;
  ReservedRows m_reservedRows = {};
};

}  // namespace ttx
