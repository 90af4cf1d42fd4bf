// The pages of one station's cache in the order a reader turns them:
// magazines 1 to 8 (8 is magazine value 0), page numbers 00 to FF, and
// each page's subpages by index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PageRecord.h"
#include "TeletextEngine.h"

namespace ttx::render {

struct CachedPageKey {
  uint8_t magazine = 0;  // 0-7
  uint8_t page = 0;      // tens in the high nibble
};

// "200", "8FF": the page number as users write it.
std::string PageKeyName(CachedPageKey key);

std::vector<CachedPageKey> CachedPageList(const TeletextEngine& engine, int16_t channel);

struct CachedSubPage {
  int index = 0;
  PageRecord record;
};

// Every stored subpage of the page, by index; empty slots are left out.
std::vector<CachedSubPage> CachedSubPages(const TeletextEngine& engine, int16_t channel, CachedPageKey key);

}  // namespace ttx::render
