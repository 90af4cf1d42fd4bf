// The engine filled from a data set and the subpages it then holds: what
// the retrieval and rendering benchmarks work over.
#pragma once

#include <cstdint>
#include <vector>

#include "BenchDataSets.h"
#include "TeletextEngine.h"

namespace ttx::bench {

// The notification thread's stand-in: every event is dropped, so the
// figures are the engine's own cost (the virtual call to Post included).
class CNoEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent /*event*/, uint32_t /*wParam*/, int32_t /*lParam*/) override {}
};

// The station every benchmark feeds.
inline constexpr int16_t kStation = 0;

struct SubPageKey {
  uint8_t magazine;
  uint8_t page;
  uint8_t subPage;
};

// Every packet of `data` into `engine` (station kStation), in capture frames.
void FeedEngine(TeletextEngine& engine, const DataSet& data);

// Every subpage GetTeletextPage finds at its own index; `scratch` receives
// the records on the way.
std::vector<SubPageKey> CachedSubPages(const TeletextEngine& engine, PageRecord& scratch);

}  // namespace ttx::bench
