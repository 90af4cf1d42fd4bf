// Throughput of dump-file playback with pacing off: the data set recorded as
// a dump file (frames of 20 packets, stamps one field apart), read back
// record by record by the proxy's player, rewinding at the end, and fed to
// the server engine as fast as it takes them.  This is the dump-file
// source's worker without its waits and without COM.
//
//   BM_DumpPlayback/<data>  player into the engine, steady state (the cache
//                           already holds the pages; every commit replaces)
//   BM_DumpRead/<data>      the player alone, every record read and dropped:
//                           the reading's share of the figure above
//
// One iteration is one pass over the file; the figures are packets/s (and
// bytes of packets).  The dump file lives in memory, so the figures leave
// out the disk and the C runtime's stream buffering.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDataSets.h"
#include "DumpFile.h"
#include "DumpPlayer.h"
#include "Pacing.h"
#include "TeletextEngine.h"

namespace ttx::bench {
namespace {

class CNoEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent /*event*/, uint32_t /*wParam*/, int32_t /*lParam*/) override {}
};

struct Recording {
  CMemoryByteSink file;
  size_t records = 0;
};

// The data set as the server's recorder would have written it.
std::unique_ptr<Recording> Record(const DataSet& data) {
  auto recording = std::make_unique<Recording>();
  CDumpWriter writer(recording->file);
  uint32_t stamp = 0;
  ForEachFrame(data, [&](size_t first, int count) {
    writer.WriteRecord(stamp, count, data.Rows() + first);
    stamp += tools::kFieldMilliseconds;
    ++recording->records;
  });
  return recording;
}

// Plays `passes` passes of the recording into `deliver`; false (with the
// benchmark skipped) when the player fails.
template <class Deliver>
bool PlayPasses(benchmark::State& state, const Recording& recording, Deliver&& deliver) {
  const std::vector<uint8_t>& bytes = recording.file.Bytes();
  CMemoryByteSource source(bytes.data(), bytes.size());
  auto player = std::make_unique<CDumpPlayer>();
  if (!player->Open(source)) {
    state.SkipWithError(player->Fault().message.c_str());
    return false;
  }
  int64_t packets = 0;
  DumpRecord record;
  for (auto _ : state) {
    for (size_t i = 0; i < recording.records; ++i) {
      if (player->Next(record) != CDumpPlayer::Step::Record) {
        state.SkipWithError(player->Fault().message.c_str());
        return false;
      }
      deliver(record.rows, player->Frame().rows);
      packets += record.rows;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(packets);
  state.SetBytesProcessed(packets * kPacketSize);
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
  return true;
}

const DataSet* Prepare(benchmark::State& state, DataSetId id) {
  const DataSet& data = GetDataSet(id);
  if (!data.missing.empty()) {
    state.SkipWithError(data.missing.c_str());
    return nullptr;
  }
  state.SetLabel(data.description);
  return &data;
}

void BM_DumpPlayback(benchmark::State& state, DataSetId id) {
  const DataSet* data = Prepare(state, id);
  if (data == nullptr) return;
  const std::unique_ptr<Recording> recording = Record(*data);
  CNoEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(0);
  ForEachFrame(*data, [&](size_t first, int count) { engine.TeletextData(count, data->Rows() + first, 0); });
  PlayPasses(state, *recording,
             [&](int rows, const uint8_t (*packets)[kPacketSize]) { engine.TeletextData(rows, packets, 0); });
}

void BM_DumpRead(benchmark::State& state, DataSetId id) {
  const DataSet* data = Prepare(state, id);
  if (data == nullptr) return;
  const std::unique_ptr<Recording> recording = Record(*data);
  PlayPasses(state, *recording,
             [](int /*rows*/, const uint8_t (*packets)[kPacketSize]) { benchmark::DoNotOptimize(packets); });
}

constexpr BenchFamily kFamilies[] = {
    {"BM_DumpPlayback", BM_DumpPlayback, benchmark::kMillisecond},
    {"BM_DumpRead", BM_DumpRead, benchmark::kMicrosecond},
};

}  // namespace

void RegisterBenchmarks() { RegisterFamilies(kFamilies); }

}  // namespace ttx::bench
