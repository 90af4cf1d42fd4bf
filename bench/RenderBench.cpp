// Throughput of the page renderer's core: every subpage a data set leaves in
// the cache rendered in turn at the page window's usual size (39 columns of
// 12 pixels, 25 rows of 20) onto a canvas that only counts its calls, so the
// figure is the core's own cost: the cell grid, the attribute machine, the
// character mapping, the X/26 table and the runs, mosaics and flash cells
// it hands out.  A GDI canvas adds the drawing itself (bench/win).
//
//   BM_RenderPage/<data>   RenderPage of every cached subpage, with a flash
//                          list and a link sink as the page window has;
//                          reports pages/s
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDataSets.h"
#include "CachedPages.h"
#include "PageRenderer.h"

namespace ttx::bench {
namespace {

constexpr int32_t kWidth = 39 * 12;
constexpr int32_t kHeight = 25 * 20;

class CCountingCanvas final : public PageCanvas {
 public:
  void BeginRender(const CellFont& /*font*/) override { ++m_calls; }
  void FillRect(const PixelRect& /*rect*/, Colour /*colour*/) override { ++m_calls; }
  void DrawRun(const TextRun& run, bool /*doubleHeight*/, Colour /*text*/, Colour /*background*/) override {
    m_calls += run.count;
  }
  int64_t Calls() const { return m_calls; }

 private:
  int64_t m_calls = 0;
};

class CCountingLinks final : public PageLinkSink {
 public:
  void PageRendered(const PageRecord& /*page*/, const PageRecord& decodedText, const EnhancementTable& /*enhancements*/,
                    CellRange /*range*/, const CellGrid& /*grid*/) override {
    m_bytes += decodedText.Display[0][2];
  }
  int64_t Bytes() const { return m_bytes; }

 private:
  int64_t m_bytes = 0;
};

// Every cached subpage of the data set, as records.
std::vector<PageRecord> CachedRecords(const DataSet& data) {
  CNoEvents events;
  TeletextEngine engine(events);
  engine.SetCurrentStation(kStation);
  FeedEngine(engine, data);
  auto scratch = std::make_unique<PageRecord>();
  std::vector<PageRecord> records;
  for (const SubPageKey& key : CachedSubPages(engine, *scratch)) {
    uint8_t subPage = key.subPage;
    records.emplace_back();
    engine.GetTeletextPage(kStation, key.magazine, key.page, subPage, records.back(), -1);
  }
  return records;
}

void BM_RenderPage(benchmark::State& state, DataSetId id) {
  const DataSet& data = GetDataSet(id);
  if (!data.missing.empty()) {
    state.SkipWithError(data.missing.c_str());
    return;
  }
  const std::vector<PageRecord> pages = CachedRecords(data);
  if (pages.empty()) {
    state.SkipWithError("the data set left nothing in the cache");
    return;
  }
  CCountingCanvas canvas;
  CCountingLinks links;
  FlashList flashes;
  int64_t refused = 0;
  for (auto _ : state) {
    for (const PageRecord& page : pages) {
      refused += !RenderPage(canvas, page, kPageCells, kWidth, kHeight, {}, &flashes, &links);
    }
  }
  benchmark::DoNotOptimize(canvas.Calls());
  benchmark::DoNotOptimize(links.Bytes());
  if (refused != 0) {
    state.SkipWithError("a page was refused");
    return;
  }
  const int64_t rendered = state.iterations() * static_cast<int64_t>(pages.size());
  state.SetItemsProcessed(rendered);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(rendered), benchmark::Counter::kIsRate);
  state.SetLabel(data.description + ", " + std::to_string(pages.size()) + " subpages");
}

}  // namespace

void RegisterBenchmarks() {
  static const BenchFamily kFamilies[] = {{"BM_RenderPage", BM_RenderPage, benchmark::kMicrosecond}};
  RegisterFamilies(kFamilies);
}

}  // namespace ttx::bench
