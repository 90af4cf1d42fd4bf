// The walk of a whole-cache search: every page number 0x00-0xFD of every
// magazine of one station, every stored subpage of each, tested with a
// prepared CSearchText.  The server's search thread runs it with its sink;
// benchmarks run it directly.
#pragma once

#include <cstdint>

#include "SearchText.h"
#include "TeletextEngine.h"

namespace ttx {

// What the walk reports, in order: a progress step every 256 page numbers
// (when the flags ask for progress), and each hit.
class ISearchListener {
 public:
  virtual void Progress(int pagesVisited) = 0;
  virtual void Hit(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage, const SearchHit& hit) = 0;
  // Asked before each page number; true ends the walk of the current
  // magazine (so a stop takes effect within a page).
  virtual bool Stopping() = 0;

 protected:
  ~ISearchListener() = default;
};

// Walks the cache of `channel`.  The cache lock is held only inside each
// retrieval call, so packets keep flowing and a subpage may change between
// two of them.
void SearchCache(const TeletextEngine& engine, int16_t channel, const CSearchText& text, ISearchListener& listener);

}  // namespace ttx
