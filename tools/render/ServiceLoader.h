// Loads a recording into a teletext engine, the one the server runs, as the
// server would have received it: frame by frame, each station into a cache
// of its own (see StationTracker.h).
//
// When the recording ends, and when it changes station, a time-filling
// header is sent in every magazine.  The server commits a page only when the
// next header of its magazine arrives; a recording stops before that for the
// last page of every magazine, and the recording is all those pages will
// ever get, so it ends them as the next header would have.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "StationTracker.h"
#include "TeletextEngine.h"

namespace ttx::render {

struct LoadedStation {
  StationIdentity identity;
  int pages = 0;  // pages in its cache
};

struct LoadedService {
  std::vector<LoadedStation> stations;  // by station index, the engine's channel
  uint64_t frames = 0;
  uint64_t packets = 0;
};

// An engine's notifications when nobody watches the cache.
class CUnwatchedEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent, uint32_t, int32_t) override {}
};

// Told now and then how far loading has come (bytes read, file size).
using LoadProgress = std::function<void(uint64_t position, uint64_t size)>;

// Feeds every frame of `reader` into `engine`, switching the engine's
// current station as the tracker says, then ends every magazine's page.
// false, with `*error` saying where and why, when the recording turns out
// malformed or unreadable; what came before is in the engine then.
bool LoadService(CArchiveReader& reader, TeletextEngine& engine, LoadedService* result, std::string* error,
                 const LoadProgress& progress = {});

}  // namespace ttx::render
