// One cached subpage: the latest state of a subpage as the rules for new
// transmissions leave it, and the sinks registered on it.
#pragma once

#include <cstdint>

#include "PageRecord.h"
#include "SinkList.h"

namespace ttx {

// The subpage as the cache file stores it: the page record and a reserved
// 32-bit word that is always 0 in the cache.
struct SubPageRecord {
  PageRecord page;
  uint32_t reserved = 0;
};
static_assert(sizeof(SubPageRecord) == 3112);

class CSubPageCache {
 public:
  // A cleared record, not valid, no sinks.
  CSubPageCache();
  // A valid subpage, no sinks, holding its first transmission `received`:
  // exactly what Store would leave in a cleared record, written once
  // instead of clearing first (hot: every new subpage).
  explicit CSubPageCache(const PageRecord& received);

  // Stores a newly received copy `received` of this subpage (the rules are
  // in the implementation notes) and marks the subpage valid.
  // `ignoreUpdate` keeps pages without the subtitle bit from being wiped.
  void Store(const PageRecord& received, bool ignoreUpdate);

  // Valid once a page has been stored into it; an invalid subpage is never
  // returned to a client.
  bool IsValid() const { return m_valid; }
  const PageRecord& Page() const { return m_record.page; }

  SinkList& Sinks() { return m_sinks; }
  const SinkList& Sinks() const { return m_sinks; }

  // ---- Cache files (CacheFile.h) ----
  // Takes `page` as read from a cache file: the subpage becomes valid and its
  // reserved word 0.  The sink list is left alone.
  void Load(const PageRecord& page) {
    m_record.page = page;
    m_record.reserved = 0;
    m_valid = true;
  }

 private:
  SubPageRecord m_record;
  bool m_valid = false;
  SinkList m_sinks;
};

}  // namespace ttx
