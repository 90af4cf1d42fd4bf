// The engine filled from a data set, and its cached subpages.
#include "CachedPages.h"

namespace ttx::bench {

void FeedEngine(TeletextEngine& engine, const DataSet& data) {
  // Rows() + first points at the frame's first packet; with 45 packets the calls get counts 20, 20
  // and 5.
  ForEachFrame(
      data, [&](size_t first, int count) { engine.TeletextData(count, data.Rows() + first, 0); });
}

std::vector<SubPageKey> CachedSubPages(const TeletextEngine& engine, PageRecord& scratch) {
  std::vector<SubPageKey> keys;
  // Every page number of all eight magazines is probed, 8 x 256 = 2048 GetNumSubPages calls,
  // whether the page is cached or not.
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page < 256; ++page) {
      // A page whose count stays 0 is skipped without any lookup.
      uint8_t count = 0;
      engine.GetNumSubPages(kStation, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                            count);
      for (int index = 0; index < count; ++index) {
        uint8_t subPage = static_cast<uint8_t>(index);
        // Only indices the lookup returns Ok for are kept; scratch is overwritten by each call.
        if (engine.GetTeletextPage(kStation, static_cast<uint8_t>(magazine),
                                   static_cast<uint8_t>(page), subPage, scratch,
                                   -1) == EngineResult::Ok) {
          keys.push_back({static_cast<uint8_t>(magazine), static_cast<uint8_t>(page), subPage});
        }
      }
    }
  }
  return keys;
}

}  // namespace ttx::bench
