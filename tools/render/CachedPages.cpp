// The pages of one station's cache in reading order (see CachedPages.h).
#include "CachedPages.h"

#include "PageText.h"

namespace ttx::render {

std::string PageKeyName(CachedPageKey key) { return tools::PageName(key.magazine, key.page); }

// shown % 8 turns magazine 8 into value 0, so the order is 1 to 7, then 0. For example, page 8FF
// is last.
std::vector<CachedPageKey> CachedPageList(const TeletextEngine& engine, int16_t channel) {
  std::vector<CachedPageKey> keys;
  for (int shown = 1; shown <= 8; ++shown) {
    const auto magazine = static_cast<uint8_t>(shown % 8);
    for (int page = 0; page < 256; ++page) {
      // Reset for each page, so one page's count never carries over to the next.
      uint8_t slots = 0;
      engine.GetNumSubPages(channel, magazine, static_cast<uint8_t>(page), slots);
      if (slots > 0) keys.push_back({magazine, static_cast<uint8_t>(page)});
    }
  }
  return keys;
}

std::vector<CachedSubPage> CachedSubPages(const TeletextEngine& engine, int16_t channel, CachedPageKey key) {
  std::vector<CachedSubPage> subPages;
  uint8_t slots = 0;
  engine.GetNumSubPages(channel, key.magazine, key.page, slots);
  constexpr int32_t kExactSubPage = -1;  // no search beyond the index asked for
  // Indices run from 0 to slots - 1. A slot whose fetch is not Ok is skipped, so the indices kept
  // can have gaps.
  for (int index = 0; index < slots; ++index) {
    CachedSubPage subPage;
    subPage.index = index;
    auto asked = static_cast<uint8_t>(index);
    if (engine.GetTeletextPage(channel, key.magazine, key.page, asked, subPage.record, kExactSubPage) ==
        EngineResult::Ok) {
      subPages.push_back(subPage);
    }
  }
  return subPages;
}

}  // namespace ttx::render
