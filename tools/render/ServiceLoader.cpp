// Loads a recording into a teletext engine (see ServiceLoader.h).
#include "ServiceLoader.h"

#include <memory>

#include "CachedPages.h"

namespace ttx::render {
namespace {

constexpr int kMagazines = 8;
constexpr int kFillerPage = 0xFF;  // a time-filling header: ends a page, starts none

// A time-filling header of `magazine`: page 0xFF, subcode 0, no control
// bits, a text of spaces.
void TimeFillingHeader(int magazine, uint8_t* packet) {
  packet[0] = Hamming84Encode(magazine);  // packet number 0: its low bit is 0
  packet[1] = Hamming84Encode(0);
  packet[2] = Hamming84Encode(kFillerPage & 0xF);
  packet[3] = Hamming84Encode(kFillerPage >> 4);
  for (int i = 4; i <= 9; ++i) packet[i] = Hamming84Encode(0);
  for (int i = 10; i < kPacketSize; ++i) packet[i] = WithOddParity(' ');
}

// Feeds rows first..last-1 of `frame` as one frame.
void FeedRows(TeletextEngine& engine, const DumpFrame& frame, int first, int last) {
  if (last > first) engine.TeletextData(last - first, frame.rows + first, 0);
}

void EndEveryMagazine(TeletextEngine& engine) {
  uint8_t fillers[kMagazines][kPacketSize];
  for (int magazine = 0; magazine < kMagazines; ++magazine) TimeFillingHeader(magazine, fillers[magazine]);
  engine.TeletextData(kMagazines, fillers, 0);
}

}  // namespace

bool LoadService(CArchiveReader& reader, TeletextEngine& engine, LoadedService* result, std::string* error,
                 const LoadProgress& progress) {
  *result = LoadedService{};
  const auto frame = std::make_unique<DumpFrame>();
  CStationTracker tracker;
  engine.SetCurrentStation(0);
  int rows = 0;
  while (reader.Next(*frame, &rows, error)) {
    ++result->frames;
    result->packets += static_cast<uint64_t>(rows);
    // A station change takes effect at the packet that confirmed it: the
    // frame is split there, the old station's pages are ended as the
    // recording's end ends them, and the new station's start afresh.
    int first = 0;
    for (int row = 0; row < rows; ++row) {
      const int station = tracker.Take(frame->rows[row]);
      if (station == engine.CurrentStation()) continue;
      FeedRows(engine, *frame, first, row + 1);
      first = row + 1;
      EndEveryMagazine(engine);
      engine.SetCurrentStation(static_cast<int16_t>(station));
      engine.ResetAssembly();
    }
    FeedRows(engine, *frame, first, rows);
    if (progress) progress(reader.Position(), reader.Size());
  }
  EndEveryMagazine(engine);
  for (size_t i = 0; i < tracker.Stations().size(); ++i) {
    const auto pages = CachedPageList(engine, static_cast<int16_t>(i)).size();
    result->stations.push_back({tracker.Stations()[i], static_cast<int>(pages)});
  }
  return error->empty();
}

}  // namespace ttx::render
