// One cached page: its subpages by subpage index, the rotation bookkeeping
// that prunes subpages a broadcaster no longer sends, the subpage search of
// page retrieval, and the page-level sink list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "PageRecord.h"
#include "SinkList.h"
#include "SubPageCache.h"

namespace ttx {

// What storing a subpage changed, for the notifications the caller posts.
struct SubPageStored {
  bool newSlot = false;         // a subpage object was created
  bool subPageHasSinks = false; // the stored subpage's sink list is not empty
  bool pageHasSinks = false;    // the page's sink list is not empty
};

class CPageCache {
 public:
  // Stores `received` as subpage `index`, creating the subpage object when
  // there is none, and prunes the rotation: when `index` is below the index
  // stored last, a new cycle has begun and every subpage above the one stored
  // last is deleted (the array shrinks to it).  MAY throw std::bad_alloc,
  // before anything has changed.
  SubPageStored AddSubPage(uint8_t index, const PageRecord& received, bool ignoreUpdate);

  // Length of the subpage array as a byte: the highest index + 1, empty
  // slots included.
  uint8_t SlotCount() const { return static_cast<uint8_t>(m_subPages.size()); }

  // The subpage at `index`, or null when that slot is empty or beyond the end.
  CSubPageCache* SubPage(int index);
  const CSubPageCache* SubPage(int index) const;

  // The subpage search of page retrieval, starting from `subPage`:
  //   the subpage at `subPage` when it exists; else
  //   revBias -1: none;
  //   revBias 0:  upward from subPage + 1 (a byte, 255 wraps to 0) while below
  //               the slot count, then from 0 while below subPage;
  //   any other:  downward from subPage - 1 while not negative as a signed
  //               byte, then from the top slot while above subPage.
  // Every index tried is written to `subPage`, and the wrap of the upward
  // search writes 0, so after a miss it holds the last index tried.  Returns
  // the subpage found (valid or not) or null.
  const CSubPageCache* Find(uint8_t& subPage, int32_t revBias) const;

  SinkList& Sinks() { return m_sinks; }
  const SinkList& Sinks() const { return m_sinks; }

  // ---- Cache files (CacheFile.h) ----
  // Length of the subpage array, not cut to a byte as SlotCount is.
  size_t SubPageArrayLength() const { return m_subPages.size(); }
  uint8_t LowestIndex() const { return m_lowestIndex; }
  uint8_t LastIndex() const { return m_lastIndex; }
  // Takes the subpages of a page read from a cache file (entries MAY be
  // null): the lowest index as the file gives it, the last index 0.  The
  // sink list is left alone.
  void Load(uint8_t lowestIndex, std::vector<std::unique_ptr<CSubPageCache>> subPages) noexcept {
    m_subPages = std::move(subPages);
    m_lowestIndex = lowestIndex;
    m_lastIndex = 0;
  }

 private:
  std::vector<std::unique_ptr<CSubPageCache>> m_subPages;
  uint8_t m_lowestIndex = 255;  // lowest index ever created here (a cache-file field)
  uint8_t m_lastIndex = 0;      // index stored most recently
  SinkList m_sinks;
};

}  // namespace ttx
