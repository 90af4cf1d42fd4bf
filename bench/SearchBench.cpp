// A whole-cache text search over a full service, ours against libzvbi's, on
// caches the same packets have filled.  Every family runs over every data set
// of AllDataSets(); the data set is the argument.
//
//   BM_SearchCache/<data>          ttx::SearchCache over station 0 for "news":
//                                  any word, case-insensitive, progress on
//                                  (the flags a viewer's search box sends)
//   BM_SearchCacheAllWords/<data>  the same for "news index" with the
//                                  all-words flag
//   BM_ZvbiSearch/<data>           vbi_search_new from page 100, any subpage,
//                                  "news", case folded, no regular expression,
//                                  a progress callback; vbi_search_next until
//                                  it has gone round the whole cache
//   BM_ZvbiSearchPhrase/<data>     the same for "news index" as one literal
//                                  phrase: libzvbi has no all-words search,
//                                  so this is the nearest query it can run
//
// Each iteration is one whole search as a client starts it: the phrase is
// prepared (CSearchText, vbi_search_new) and every cached subpage visited.
// Both caches are filled once per data set, outside timing, and shared.
// Counters: subpages/s (kIsRate) over the subpages one search goes through,
// and per search `subpages` and `hit_subpages`.  Ours goes through every
// valid subpage of pages 0x00-0xFD of the 8 magazines, counted once from the
// engine since the listener does not see the visits.  libzvbi's are the
// distinct subpages its progress callback reports; it calls it again for a
// hit's subpage when the search goes on from there (`visits`), and reports
// every occurrence, not every subpage, as a hit (`matches`).
//
// The two searches do not do the same work per subpage, and the ratio
// carries that with it:
//   - ours copies the stored 3108-byte record out under the cache lock and
//     scans the raw bytes of the header and the 25 display rows (parity bit
//     and case folded away, control codes as spaces);
//   - libzvbi formats every page it visits first (vbi_format_vt_page, as
//     vbi_fetch_vt_page does: character sets and attributes into Unicode
//     cells), converts that to text and runs its own pattern matcher over
//     it, and visits a hit's subpage again when it goes on after the hit;
//     nor does it find the FastText prompts of row 24, where ours finds
//     "news" on most generated pages;
//   - for two words it matches the literal phrase, where ours tests each
//     word anywhere on the subpage, so hit counts differ;
//   - it holds fewer subpages than we do where it emptied its cache while
//     the packets went in: it does so twice during the ITV recording (with
//     no network event), announcing 169 page numbers but keeping 16.  The
//     rate is per subpage each side searched, so it stays comparable, but
//     libzvbi's search there runs over a much smaller cache.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchDataSets.h"
#include "CacheSearch.h"
#include "SearchText.h"
#include "TeletextEngine.h"
#include "ZvbiDecoder.h"

namespace ttx::bench {
namespace {

constexpr int16_t kStation = 0;
constexpr int kLastSearchedPage = 0xFD;  // SearchCache's walk ends there

// A realistic query: a word every data set has on several pages.
constexpr const char* kOneWord = "news";
// Two words for the all-words variant: on some subpages of every data set
// together, and as this literal phrase on some that libzvbi holds.
constexpr const char* kTwoWords = "news index";

class CNoEvents final : public ITeletextEvents {
 public:
  void Post(EngineEvent /*event*/, uint32_t /*wParam*/, int32_t /*lParam*/) override {}
};

// The search thread's sink reduced to a hit count; never stops the walk.
class CCountingListener final : public ISearchListener {
 public:
  void Progress(int /*pagesVisited*/) override {}
  void Hit(int16_t /*channel*/, uint8_t /*magazine*/, uint8_t /*page*/, uint8_t /*subPage*/,
           const SearchHit& /*hit*/) override {
    ++hits;
  }
  bool Stopping() override { return false; }

  int64_t hits = 0;
};

// ---- The filled caches -------------------------------------------------------

// One data set fed into our engine and into libzvbi, once, and what the
// searches will find there.
struct FilledCaches {
  std::string missing;  // why the data set cannot be searched; empty when it can
  const DataSet* data = nullptr;
  CNoEvents events;  // MUST outlive the engine
  std::unique_ptr<TeletextEngine> engine;
  std::unique_ptr<CZvbiDecoder> zvbi;
  int64_t ourSubPages = 0;  // valid subpages SearchCache visits
  int64_t zvbiPages = 0;    // page numbers vbi_fetch_vt_page finds
};

int64_t CountSearchedSubPages(const TeletextEngine& engine) {
  auto record = std::make_unique<PageRecord>();
  int64_t count = 0;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page <= kLastSearchedPage; ++page) {
      uint8_t slots = 0;
      engine.GetNumSubPages(kStation, static_cast<uint8_t>(magazine), static_cast<uint8_t>(page),
                            slots);
      for (int index = 0; index < slots; ++index) {
        uint8_t subPage = static_cast<uint8_t>(index);
        count += engine.GetTeletextPage(kStation, static_cast<uint8_t>(magazine),
                                        static_cast<uint8_t>(page), subPage, *record,
                                        -1) == EngineResult::Ok;
      }
    }
  }
  return count;
}

// libzvbi's page numbers: magazine 1-8 in the hundreds digit, in hex.
constexpr vbi_pgno kFirstPage = 0x100;
constexpr vbi_pgno kLastPage = 0x8FF;

int64_t CountZvbiPages(vbi_decoder* decoder) {
  auto page = std::make_unique<vbi_page>();
  int64_t count = 0;
  for (vbi_pgno number = kFirstPage; number <= kLastPage; ++number) {
    if (vbi_fetch_vt_page(decoder, page.get(), number, VBI_ANY_SUBNO, VBI_WST_LEVEL_1, 25, FALSE)) {
      vbi_unref_page(page.get());
      ++count;
    }
  }
  return count;
}

std::unique_ptr<FilledCaches> FillCaches(DataSetId id) {
  auto filled = std::make_unique<FilledCaches>();
  const DataSet& data = GetDataSet(id);
  if (!data.missing.empty()) {
    filled->missing = data.missing;
    return filled;
  }
  filled->data = &data;
  filled->engine = std::make_unique<TeletextEngine>(filled->events);
  filled->engine->SetCurrentStation(kStation);
  ForEachFrame(data, [&](size_t first, int count) {
    filled->engine->TeletextData(count, data.Rows() + first, 0);
  });
  filled->ourSubPages = CountSearchedSubPages(*filled->engine);

  std::vector<vbi_sliced> lines = CZvbiDecoder::SliceDataSet(data);
  filled->zvbi = std::make_unique<CZvbiDecoder>();
  ForEachFrame(data, [&](size_t first, int count) {
    filled->zvbi->DecodeFrame(lines.data() + first, count);
  });
  filled->zvbiPages = CountZvbiPages(filled->zvbi->Decoder());
  return filled;
}

// The caches of the data set, filled on the first call and then shared by
// every benchmark and repetition.  Not thread-safe, as GetDataSet.
const FilledCaches& GetFilledCaches(DataSetId id) {
  static std::map<DataSetId, std::unique_ptr<FilledCaches>> filled;
  std::unique_ptr<FilledCaches>& slot = filled[id];
  if (!slot) slot = FillCaches(id);
  return *slot;
}

// ---- libzvbi's search --------------------------------------------------------

using ZvbiSubPage = std::pair<vbi_pgno, vbi_subno>;

// The progress callback takes no context pointer, so it counts here; the
// benchmarks run on one thread.
int64_t g_zvbiVisits = 0;
std::set<ZvbiSubPage>* g_zvbiSeen = nullptr;  // while calibrating

int OnZvbiProgress(vbi_page* page) {
  ++g_zvbiVisits;
  if (g_zvbiSeen != nullptr) g_zvbiSeen->insert({page->pgno, page->subno});
  return TRUE;  // go on
}

struct ZvbiSearchResult {
  bool created = false;
  vbi_search_status end = VBI_SEARCH_ERROR;  // the status that ended the search
  int64_t matches = 0;                       // vbi_search_next's hits: one per occurrence
};

std::vector<uint16_t> Ucs2Pattern(const char* text) {
  std::vector<uint16_t> pattern;
  for (const char* c = text; *c != '\0'; ++c) pattern.push_back(static_cast<uint8_t>(*c));
  pattern.push_back(0);
  return pattern;
}

// One whole search: from page 100 until vbi_search_next reports something
// other than a hit (NOT_FOUND once it has come round to page 100 again).
// Each subpage a hit was on goes to `hitSubPages` when given.
ZvbiSearchResult RunZvbiSearch(vbi_decoder* decoder, std::vector<uint16_t>& pattern,
                               std::set<ZvbiSubPage>* hitSubPages) {
  ZvbiSearchResult result;
  vbi_search* search = vbi_search_new(decoder, kFirstPage, VBI_ANY_SUBNO, pattern.data(), TRUE,
                                      FALSE, OnZvbiProgress);
  if (search == nullptr) return result;
  result.created = true;
  vbi_page* page = nullptr;
  while ((result.end = vbi_search_next(search, &page, +1)) == VBI_SEARCH_SUCCESS) {
    benchmark::DoNotOptimize(page);
    ++result.matches;
    if (hitSubPages != nullptr) hitSubPages->insert({page->pgno, page->subno});
  }
  vbi_search_delete(search);
  return result;
}

const char* StatusName(vbi_search_status status) {
  switch (status) {
    case VBI_SEARCH_ERROR:
      return "error";
    case VBI_SEARCH_CACHE_EMPTY:
      return "cache empty";
    case VBI_SEARCH_CANCELED:
      return "canceled";
    case VBI_SEARCH_NOT_FOUND:
      return "not found";
    case VBI_SEARCH_SUCCESS:
      return "success";
  }
  return "unknown status";
}

// ---- Reporting ---------------------------------------------------------------

// `subPages` are the distinct subpages one search goes through, the unit of
// the rate; `hitSubPages` those with at least one hit.
void ReportSearch(benchmark::State& state, const FilledCaches& filled, int64_t subPages,
                  int64_t hitSubPages, const std::string& detail) {
  const int64_t searched = state.iterations() * subPages;
  state.SetItemsProcessed(searched);
  state.counters["subpages/s"] =
      benchmark::Counter(static_cast<double>(searched), benchmark::Counter::kIsRate);
  state.counters["subpages"] = static_cast<double>(subPages);
  state.counters["hit_subpages"] = static_cast<double>(hitSubPages);
  state.SetLabel(filled.data->description + ", " + detail);
}

// The filled caches, or null after skipping the benchmark with the reason.
const FilledCaches* PrepareCaches(benchmark::State& state, DataSetId id) {
  const FilledCaches& filled = GetFilledCaches(id);
  if (!filled.missing.empty()) {
    state.SkipWithError(filled.missing.c_str());
    return nullptr;
  }
  return &filled;
}

std::string Quoted(const char* phrase) { return std::string("\"") + phrase + "\""; }

// ---- Benchmarks --------------------------------------------------------------

void RunOurSearch(benchmark::State& state, DataSetId id, const char* phrase,
                  const SearchFlags& flags) {
  const FilledCaches* filled = PrepareCaches(state, id);
  if (filled == nullptr) return;
  if (filled->ourSubPages == 0) {
    state.SkipWithError("the data set left nothing in our cache");
    return;
  }
  int64_t hits = -1;
  for (auto _ : state) {
    const CSearchText text(phrase, flags);
    CCountingListener listener;
    SearchCache(*filled->engine, kStation, text, listener);
    benchmark::DoNotOptimize(listener.hits);
    if (hits >= 0 && listener.hits != hits) {
      state.SkipWithError("two searches of the same cache found different hits");
      return;
    }
    hits = listener.hits;
  }
  ReportSearch(state, *filled, filled->ourSubPages, hits,
               Quoted(phrase) + (flags.matchAllWords ? " all words, " : " any word, ") +
                   std::to_string(filled->ourSubPages) + " subpages");
}

void BM_SearchCache(benchmark::State& state, DataSetId id) {
  RunOurSearch(state, id, kOneWord, {.matchAllWords = false, .reportProgress = true});
}

void BM_SearchCacheAllWords(benchmark::State& state, DataSetId id) {
  RunOurSearch(state, id, kTwoWords, {.matchAllWords = true, .reportProgress = true});
}

void RunZvbiSearchBenchmark(benchmark::State& state, DataSetId id, const char* phrase) {
  const FilledCaches* filled = PrepareCaches(state, id);
  if (filled == nullptr) return;
  if (filled->zvbiPages == 0) {
    state.SkipWithError("libzvbi cached no page of the data set; nothing to search");
    return;
  }
  vbi_decoder* decoder = filled->zvbi->Decoder();
  std::vector<uint16_t> pattern = Ucs2Pattern(phrase);

  // One search outside timing: it must go round the whole cache and end
  // with NOT_FOUND, and what it visits is what every timed search visits.
  // libzvbi calls the progress callback for every subpage it formats, and
  // again for a hit's subpage when vbi_search_next goes on from there, so
  // the subpages searched are the distinct ones it reported.
  std::set<ZvbiSubPage> seen;
  std::set<ZvbiSubPage> hitSubPages;
  g_zvbiVisits = 0;
  g_zvbiSeen = &seen;
  const ZvbiSearchResult first = RunZvbiSearch(decoder, pattern, &hitSubPages);
  g_zvbiSeen = nullptr;
  const int64_t visits = g_zvbiVisits;
  if (!first.created || first.end != VBI_SEARCH_NOT_FOUND) {
    const std::string why = std::string("libzvbi's search did not go round its cache (") +
                            (first.created ? StatusName(first.end) : "not created") + ")";
    state.SkipWithError(why.c_str());
    return;
  }
  if (seen.empty()) {
    state.SkipWithError("libzvbi's search visited no page");
    return;
  }

  int64_t differing = 0;
  for (auto _ : state) {
    g_zvbiVisits = 0;
    const ZvbiSearchResult result = RunZvbiSearch(decoder, pattern, nullptr);
    differing += result.matches != first.matches || g_zvbiVisits != visits ||
                 result.end != VBI_SEARCH_NOT_FOUND;
  }
  if (differing != 0) {
    state.SkipWithError("two searches of libzvbi's cache differed");
    return;
  }
  ReportSearch(state, *filled, static_cast<int64_t>(seen.size()),
               static_cast<int64_t>(hitSubPages.size()),
               Quoted(phrase) + " literal, " + std::to_string(seen.size()) + " subpages of " +
                   std::to_string(filled->zvbiPages) + " page numbers");
  state.counters["matches"] = static_cast<double>(first.matches);
  state.counters["visits"] = static_cast<double>(visits);
}

void BM_ZvbiSearch(benchmark::State& state, DataSetId id) {
  RunZvbiSearchBenchmark(state, id, kOneWord);
}

void BM_ZvbiSearchPhrase(benchmark::State& state, DataSetId id) {
  RunZvbiSearchBenchmark(state, id, kTwoWords);
}

// ---- Registration ------------------------------------------------------------



constexpr BenchFamily kFamilies[] = {
    {"BM_SearchCache", BM_SearchCache, benchmark::kMillisecond},
    {"BM_ZvbiSearch", BM_ZvbiSearch, benchmark::kMillisecond},
    {"BM_SearchCacheAllWords", BM_SearchCacheAllWords, benchmark::kMillisecond},
    {"BM_ZvbiSearchPhrase", BM_ZvbiSearchPhrase, benchmark::kMillisecond},
};

}  // namespace

void RegisterBenchmarks() { RegisterFamilies(kFamilies); }

}  // namespace ttx::bench
