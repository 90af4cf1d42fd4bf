// Throughput of the server engine's intake (packet decoding, page assembly
// and commit into the cache tree) and of page retrieval, with libzvbi's
// teletext decoder fed the same packets in the same run as the peer we
// measure ourselves against.  Every family runs over every data set of
// AllDataSets(); the data set is the argument, and the label says where its
// packets came from.
//
//   BM_EngineIntake/<data>      TeletextData, station 0, frames of 20 packets,
//                               into a cache the same packets have filled
//                               already (steady state: every commit replaces)
//   BM_EngineIntakeCold/<data>  the same into a new, empty engine each
//                               iteration (building and freeing the tree is
//                               timed with it)
//   BM_ZvbiIntake/<data>        vbi_decode of the same frames into libzvbi's
//                               cache, steady state
//   BM_ZvbiIntakeCold/<data>    the same into a new vbi_decoder each iteration
//   BM_EngineGetPage/<data>     GetTeletextPage of every cached subpage, in
//                               turn, on the cache the data set leaves
//   BM_ZvbiFetchPage/<data>     vbi_fetch_vt_page (level 1, no navigation)
//                               of every page libzvbi cached, latest subpage
//
// The two retrievals do not do the same work: ours copies the stored
// 3108-byte record, libzvbi formats a page (character set conversion and
// attributes into 1056 cells), so their ratio says little; the intake
// figures are the comparison that matters.  Intake reports packets/s (and
// items and bytes); retrieval reports calls/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchDataSets.h"
#include "CachedPages.h"
#include "TeletextEngine.h"
#include "ZvbiDecoder.h"

namespace ttx::bench {
namespace {

// ---- Set-up and reporting --------------------------------------------------

// The data set, or null after skipping the benchmark with the reason.
const DataSet* PrepareDataSet(benchmark::State& state, DataSetId id) {
  const DataSet& data = GetDataSet(id);
  if (!data.missing.empty()) {
    state.SkipWithError(data.missing.c_str());
    return nullptr;
  }
  return &data;
}

void ReportPackets(benchmark::State& state, const DataSet& data) {
  const int64_t packets = state.iterations() * static_cast<int64_t>(data.Packets());
  state.SetItemsProcessed(packets);
  state.SetBytesProcessed(packets * kPacketSize);
  state.counters["packets/s"] =
      benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
  state.SetLabel(data.description);
}

void ReportCalls(benchmark::State& state, const DataSet& data, size_t perIteration,
                 const char* what) {
  const int64_t calls = state.iterations() * static_cast<int64_t>(perIteration);
  state.SetItemsProcessed(calls);
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  state.SetLabel(data.description + ", " + std::to_string(perIteration) + " " + what);
}

// ---- Feeding ---------------------------------------------------------------

void FeedZvbi(CZvbiDecoder& decoder, const DataSet& data, std::vector<vbi_sliced>& lines) {
  ForEachFrame(data,
               [&](size_t first, int count) { decoder.DecodeFrame(lines.data() + first, count); });
}

// ---- Intake ----------------------------------------------------------------

void BM_EngineIntake(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  CNoEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(kStation);
  FeedEngine(engine, *data);  // fills the cache: every timed pass finds its pages there
  for (auto _ : state) {
    FeedEngine(engine, *data);
    benchmark::ClobberMemory();
  }
  ReportPackets(state, *data);
}

void BM_EngineIntakeCold(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  CNoEvents events;
  for (auto _ : state) {
    auto engine = std::make_unique<TeletextEngine>(events);
    engine->SetCurrentStation(kStation);
    FeedEngine(*engine, *data);
    benchmark::ClobberMemory();
  }
  ReportPackets(state, *data);
}

// After a first pass: libzvbi stored pages (so it is decoding, not
// resynchronising) and left its input as it was (so every pass sees the same
// packets); else the benchmark is skipped with the reason.
bool IsZvbiPassUsable(benchmark::State& state, const CZvbiDecoder& decoder,
                      const std::vector<vbi_sliced>& lines, const std::vector<vbi_sliced>& sent) {
  if (decoder.PagesStored() == 0) {
    state.SkipWithError("libzvbi stored no page from the data set");
    return false;
  }
  if (std::memcmp(lines.data(), sent.data(), lines.size() * sizeof(vbi_sliced)) != 0) {
    state.SkipWithError("libzvbi changed the lines it was given; passes would differ");
    return false;
  }
  return true;
}

void BM_ZvbiIntake(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  std::vector<vbi_sliced> lines = CZvbiDecoder::SliceDataSet(*data);
  const std::vector<vbi_sliced> sent = lines;
  CZvbiDecoder decoder;
  FeedZvbi(decoder, *data, lines);  // fills its cache, as for ours
  if (!IsZvbiPassUsable(state, decoder, lines, sent)) return;
  for (auto _ : state) {
    FeedZvbi(decoder, *data, lines);
    benchmark::ClobberMemory();
  }
  ReportPackets(state, *data);
}

void BM_ZvbiIntakeCold(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  std::vector<vbi_sliced> lines = CZvbiDecoder::SliceDataSet(*data);
  for (auto _ : state) {
    CZvbiDecoder decoder;
    FeedZvbi(decoder, *data, lines);
    benchmark::ClobberMemory();
  }
  ReportPackets(state, *data);
}

// ---- Retrieval ---------------------------------------------------------------

void BM_EngineGetPage(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  CNoEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(kStation);
  FeedEngine(engine, *data);
  auto record = std::make_unique<PageRecord>();
  const std::vector<SubPageKey> keys = CachedSubPages(engine, *record);
  if (keys.empty()) {
    state.SkipWithError("the data set left nothing in the cache");
    return;
  }
  int64_t misses = 0;
  for (auto _ : state) {
    for (const SubPageKey& key : keys) {
      uint8_t subPage = key.subPage;
      misses += engine.GetTeletextPage(kStation, key.magazine, key.page, subPage, *record, -1) !=
                EngineResult::Ok;
      benchmark::DoNotOptimize(record.get());
      benchmark::ClobberMemory();
    }
  }
  if (misses != 0) {
    state.SkipWithError("a cached subpage was not found again");
    return;
  }
  ReportCalls(state, *data, keys.size(), "subpages");
}

// libzvbi's page numbers: magazine 1-8 in the hundreds digit, in hex.
constexpr vbi_pgno kFirstPage = 0x100;
constexpr vbi_pgno kLastPage = 0x8FF;

bool FetchZvbiPage(vbi_decoder* decoder, vbi_page& page, vbi_pgno number) {
  if (!vbi_fetch_vt_page(decoder, &page, number, VBI_ANY_SUBNO, VBI_WST_LEVEL_1, 25, FALSE))
    return false;
  vbi_unref_page(&page);
  return true;
}

void BM_ZvbiFetchPage(benchmark::State& state, DataSetId id) {
  const DataSet* data = PrepareDataSet(state, id);
  if (data == nullptr) return;
  std::vector<vbi_sliced> lines = CZvbiDecoder::SliceDataSet(*data);
  CZvbiDecoder decoder;
  FeedZvbi(decoder, *data, lines);
  auto page = std::make_unique<vbi_page>();
  std::vector<vbi_pgno> numbers;
  for (vbi_pgno number = kFirstPage; number <= kLastPage; ++number) {
    if (FetchZvbiPage(decoder.Decoder(), *page, number)) numbers.push_back(number);
  }
  if (numbers.empty()) {
    state.SkipWithError("libzvbi cached nothing from the data set");
    return;
  }
  int64_t misses = 0;
  for (auto _ : state) {
    for (vbi_pgno number : numbers) {
      misses += !FetchZvbiPage(decoder.Decoder(), *page, number);
      benchmark::DoNotOptimize(page.get());
      benchmark::ClobberMemory();
    }
  }
  if (misses != 0) {
    state.SkipWithError("a cached page was not found again");
    return;
  }
  ReportCalls(state, *data, numbers.size(), "pages");
}

// ---- Registration ----------------------------------------------------------------



constexpr BenchFamily kFamilies[] = {
    {"BM_EngineIntake", BM_EngineIntake, benchmark::kMillisecond},
    {"BM_EngineIntakeCold", BM_EngineIntakeCold, benchmark::kMillisecond},
    {"BM_ZvbiIntake", BM_ZvbiIntake, benchmark::kMillisecond},
    {"BM_ZvbiIntakeCold", BM_ZvbiIntakeCold, benchmark::kMillisecond},
    {"BM_EngineGetPage", BM_EngineGetPage, benchmark::kMicrosecond},
    {"BM_ZvbiFetchPage", BM_ZvbiFetchPage, benchmark::kMicrosecond},
};

}  // namespace

void RegisterBenchmarks() { RegisterFamilies(kFamilies); }

}  // namespace ttx::bench
