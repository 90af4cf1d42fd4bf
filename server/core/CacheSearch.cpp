// The whole-cache search walk.
#include "CacheSearch.h"

namespace ttx {
namespace {

constexpr int kLastSearchedPage = 0xFD;  // 0xFE is never searched, 0xFF never cached
constexpr int kProgressStep = 256;

void SearchPage(const TeletextEngine& engine, int16_t channel, uint8_t magazine, uint8_t page,
                const CSearchText& text, ISearchListener& listener, PageRecord& record) {
  uint8_t count = 0;
  if (engine.GetNumSubPages(channel, magazine, page, count) != EngineResult::Ok) return;
  for (int s = 0; s < count; ++s) {
    uint8_t found = static_cast<uint8_t>(s);
    if (engine.GetTeletextPage(channel, magazine, page, found, record, 0) != EngineResult::Ok) continue;
    // A forward search that wrapped below s has nothing new to offer; going
    // on from there would visit the page forever.
    if (found < s) return;
    s = found;
    if (const std::optional<SearchHit> hit = text.SearchPage(record)) {
      listener.Hit(channel, magazine, page, found, *hit);
    }
  }
}

}  // namespace

void SearchCache(const TeletextEngine& engine, int16_t channel, const CSearchText& text, ISearchListener& listener) {
  PageRecord record;
  int visited = 0;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page <= kLastSearchedPage; ++page) {
      if (listener.Stopping()) break;
      SearchPage(engine, channel, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), text, listener, record);
      if (visited % kProgressStep == 0) listener.Progress(visited);
      ++visited;
    }
  }
}

}  // namespace ttx
