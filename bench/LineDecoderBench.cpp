// Lines per second through the teletext line decoder, and through libzvbi's
// raw VBI decoder (vbi_raw_decode) on the identical lines in the same run,
// clean and under a few levels of noise.  Beside each rate, the share of the
// lines each decoder recovered byte for byte, so a fast decoder cannot look
// good by giving up early.
//
//   BM_DecodeLine/noise:<n>     DecodeTeletextLine on every line, in frame
//                               order, with the rest of its frame available,
//                               as the VBI sink calls it
//   BM_ZvbiRawDecode/noise:<n>  vbi_raw_decode of the same frames
//
// The lines: every packet of the BBC2 recording modulated by CVbiModulator
// (default levels: black 40, white 120, raised-cosine edges; the burst's
// start jitters by up to 4 samples either way), then noise of deviation <n>
// levels added.  They are laid out as a Bt8x8 card delivers them and as
// libzvbi's raw decoder takes them: frames of 32 lines of 2048 samples, the
// 16 lines of the first field then the 16 of the second.  Both decoders read
// the one buffer in place; nothing is copied or rearranged inside the
// timing.  libzvbi is called once per frame, as its interface asks (that
// call takes and releases a mutex, a cost of its interface per 32 lines);
// ours once per line.  The packets that do not fill a last frame are left
// out.
//
// Set-up, untimed: modulating (once per noise level and process) and one
// pass of each decoder that counts what it recovered; the timed passes must
// find the same number of packets again.  A clean set that either decoder
// does not recover (99% byte for byte) skips the benchmark: a peer that
// fails on clean lines, because it is set up for other lines, would make
// any ratio meaningless.
//
// libzvbi's raw decoder learns which lines carry which service and may stop
// trying lines it has come to think blank; with teletext alone every line
// is tried on every frame (its predictor never marks a line blank once the
// service is added), so noisy lines cost it a full attempt, as they cost us.
#include <benchmark/benchmark.h>
#include <libzvbi.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchDataSets.h"
#include "LineDecoder.h"
#include "VbiModulator.h"

namespace ttx::bench {
namespace {

using tools::kVbiFieldLines;
using tools::kVbiFrameLines;
using tools::kVbiFrameSize;
using tools::kVbiLineSamples;

// Deviation of the added noise in levels; the burst swings 80.  From a
// clean channel to one where little survives byte for byte.
constexpr int kNoiseLevels[] = {0, 4, 8, 12, 16};
constexpr double kStartJitter = 4.0;  // samples, either way
constexpr uint64_t kSeed = 1984;
constexpr double kCleanRecovery = 99.0;  // percent, below which a peer is not comparable

// What one decoder made of every line of a set.
struct Recovery {
  int64_t accepted = 0;  // lines that gave a packet
  int64_t exact = 0;     // ... equal to the packet modulated onto the line
};

struct LineSet {
  int noise = 0;
  std::string missing;           // why there are no lines; empty when there are
  std::string description;       // the benchmarks' label
  size_t frames = 0;
  std::vector<uint8_t> samples;  // frames of kVbiFrameLines lines of kVbiLineSamples, back to back
  const uint8_t* packets = nullptr;  // the packet on line n is at packets + 42 n

  size_t Lines() const { return frames * kVbiFrameLines; }
  const uint8_t* Frame(size_t f) const { return samples.data() + f * kVbiFrameSize; }
  const uint8_t* Packet(size_t line) const { return packets + line * kPacketSize; }
  double Percent(int64_t part) const { return 100.0 * static_cast<double>(part) / static_cast<double>(Lines()); }
};

LineSet BuildLineSet(int noise) {
  LineSet set;
  set.noise = noise;
  const DataSet& data = GetDataSet(DataSetId::Bbc2);
  if (!data.missing.empty()) {
    set.missing = data.missing;
    return set;
  }
  set.frames = data.Packets() / kVbiFrameLines;
  set.packets = data.bytes.data();
  set.description = data.description + ", " + std::to_string(set.Lines()) + " lines, noise " +
                    std::to_string(noise);
  tools::VbiModulatorOptions options;
  options.startJitter = kStartJitter;
  options.noise = noise;
  options.seed = kSeed + static_cast<uint64_t>(noise);
  tools::CVbiModulator modulator(options);
  set.samples.resize(set.frames * kVbiFrameSize);
  for (size_t n = 0; n < set.Lines(); ++n) {
    modulator.ModulateLine(set.Packet(n), set.samples.data() + n * kVbiLineSamples, kVbiLineSamples);
  }
  return set;
}

// Built on first use, outside any timed region, and kept for the process.
const LineSet& GetLineSet(int noise) {
  static std::map<int, std::unique_ptr<LineSet>> built;
  std::unique_ptr<LineSet>& slot = built[noise];
  if (!slot) slot = std::make_unique<LineSet>(BuildLineSet(noise));
  return *slot;
}

// ---- The two decoders, one frame at a time -----------------------------------

// Our decoder over one frame, each line with the rest of the frame available.
// Calls `got(row, packet)` for every line that gave a packet.
template <typename GotFn>
void DecodeFrame(const uint8_t* frame, uint8_t (&packet)[kPacketSize], GotFn&& got) {
  for (int row = 0; row < kVbiFrameLines; ++row) {
    const size_t at = static_cast<size_t>(row) * kVbiLineSamples;
    if (vbi::DecodeTeletextLine(frame + at, kVbiFrameSize - at, 0, packet)) got(row, packet);
  }
}

// libzvbi's raw decoder set up for these frames: 625 lines, 35468950 Hz,
// 2048 one-byte luminance samples a line (its YUV420 format reads the Y plane
// only, which is what a Y8 line is), lines 7-22 of the first field and
// 320-335 of the second, not interlaced (field after field), teletext B.
class CZvbiRawDecoder {
 public:
  CZvbiRawDecoder() {
    vbi_raw_decoder_init(&m_decoder);
    m_decoder.scanning = 625;
    m_decoder.sampling_format = VBI_PIXFMT_YUV420;
    m_decoder.sampling_rate = static_cast<int>(vbi::kVbiSamplingRate);
    m_decoder.bytes_per_line = kVbiLineSamples;
    m_decoder.offset = kLineOffset;
    m_decoder.start[0] = kFirstLine[0];
    m_decoder.start[1] = kFirstLine[1];
    m_decoder.count[0] = kVbiFieldLines;
    m_decoder.count[1] = kVbiFieldLines;
    m_decoder.interlaced = FALSE;
    m_decoder.synchronous = TRUE;
    m_services = vbi_raw_decoder_add_services(&m_decoder, VBI_SLICED_TELETEXT_B, 1);
  }
  ~CZvbiRawDecoder() { vbi_raw_decoder_destroy(&m_decoder); }
  CZvbiRawDecoder(const CZvbiRawDecoder&) = delete;
  CZvbiRawDecoder& operator=(const CZvbiRawDecoder&) = delete;

  bool DecodesTeletext() const { return (m_services & VBI_SLICED_TELETEXT_B) != 0; }

  // Decodes one frame into `out` (kVbiFrameLines entries); the number of
  // lines that gave data.  libzvbi does not write to the samples.
  int DecodeFrame(const uint8_t* frame, vbi_sliced* out) {
    return vbi_raw_decode(&m_decoder, const_cast<uint8_t*>(frame), out);
  }

  // The frame row a sliced line came from, or -1.
  static int Row(const vbi_sliced& line) {
    for (int field = 0; field < 2; ++field) {
      const int row = static_cast<int>(line.line) - kFirstLine[field];
      if (row >= 0 && row < kVbiFieldLines) return field * kVbiFieldLines + row;
    }
    return -1;
  }

 private:
  static constexpr int kFirstLine[2] = {7, 320};
  // Samples from the line's sync (0H) to its first sample: the modulator
  // starts the burst at sample 60, and teletext B starts 10.3 us after 0H.
  static constexpr int kLineOffset =
      static_cast<int>(10.3e-6 * vbi::kVbiSamplingRate) - 60;

  vbi_raw_decoder m_decoder;
  unsigned int m_services = 0;
};

// ---- Set-up and reporting ------------------------------------------------------

const LineSet* PrepareLineSet(benchmark::State& state) {
  const LineSet& set = GetLineSet(static_cast<int>(state.range(0)));
  if (!set.missing.empty()) {
    state.SkipWithError(set.missing.c_str());
    return nullptr;
  }
  return &set;
}

// false (and the benchmark skipped) when a clean set was not recovered.
bool IsComparable(benchmark::State& state, const LineSet& set, const Recovery& recovery, const char* who) {
  if (set.noise != 0 || set.Percent(recovery.exact) >= kCleanRecovery) return true;
  const std::string why = std::string(who) + " recovered only " + std::to_string(set.Percent(recovery.exact)) +
                          "% of the clean lines: it is not decoding these lines";
  state.SkipWithError(why.c_str());
  return false;
}

// The timed passes must have found what the untimed one did.
bool IsConsistent(benchmark::State& state, int64_t accepted, const Recovery& recovery) {
  if (accepted == static_cast<int64_t>(state.iterations()) * recovery.accepted) return true;
  state.SkipWithError("a timed pass decoded a different number of lines than the first");
  return false;
}

void ReportLines(benchmark::State& state, const LineSet& set, const Recovery& recovery) {
  const int64_t lines = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(set.Lines());
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(lines * kVbiLineSamples);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["exact%"] = set.Percent(recovery.exact);
  state.counters["accepted%"] = set.Percent(recovery.accepted);
  state.SetLabel(set.description);
}

// ---- Benchmarks ------------------------------------------------------------------

void BM_DecodeLine(benchmark::State& state) {
  const LineSet* set = PrepareLineSet(state);
  if (set == nullptr) return;
  uint8_t packet[kPacketSize];
  Recovery recovery;
  for (size_t f = 0; f < set->frames; ++f) {
    DecodeFrame(set->Frame(f), packet, [&](int row, const uint8_t* got) {
      ++recovery.accepted;
      recovery.exact += std::memcmp(got, set->Packet(f * kVbiFrameLines + row), kPacketSize) == 0;
    });
  }
  if (!IsComparable(state, *set, recovery, "our decoder")) return;

  int64_t accepted = 0;
  for (auto _ : state) {
    for (size_t f = 0; f < set->frames; ++f) {
      DecodeFrame(set->Frame(f), packet, [&](int, const uint8_t* got) {
        ++accepted;
        benchmark::DoNotOptimize(got);
      });
    }
    benchmark::ClobberMemory();
  }
  if (!IsConsistent(state, accepted, recovery)) return;
  ReportLines(state, *set, recovery);
}

void BM_ZvbiRawDecode(benchmark::State& state) {
  const LineSet* set = PrepareLineSet(state);
  if (set == nullptr) return;
  CZvbiRawDecoder decoder;
  if (!decoder.DecodesTeletext()) {
    state.SkipWithError("libzvbi refused teletext B for these sampling parameters");
    return;
  }
  vbi_sliced out[kVbiFrameLines];
  Recovery recovery;
  for (size_t f = 0; f < set->frames; ++f) {
    const int got = decoder.DecodeFrame(set->Frame(f), out);
    recovery.accepted += got;
    for (int k = 0; k < got; ++k) {
      const int row = CZvbiRawDecoder::Row(out[k]);
      if ((out[k].id & VBI_SLICED_TELETEXT_B) == 0 || row < 0) continue;
      recovery.exact += std::memcmp(out[k].data, set->Packet(f * kVbiFrameLines + static_cast<size_t>(row)),
                                    kPacketSize) == 0;
    }
  }
  if (!IsComparable(state, *set, recovery, "libzvbi")) return;

  int64_t accepted = 0;
  for (auto _ : state) {
    for (size_t f = 0; f < set->frames; ++f) {
      accepted += decoder.DecodeFrame(set->Frame(f), out);
      benchmark::DoNotOptimize(out);
    }
    benchmark::ClobberMemory();
  }
  if (!IsConsistent(state, accepted, recovery)) return;
  ReportLines(state, *set, recovery);
}

}  // namespace

void RegisterBenchmarks() {
  struct Family {
    const char* name;
    void (*run)(benchmark::State&);
  };
  const Family families[] = {{"BM_DecodeLine", BM_DecodeLine}, {"BM_ZvbiRawDecode", BM_ZvbiRawDecode}};
  for (const Family& family : families) {
    for (int noise : kNoiseLevels) {
      benchmark::RegisterBenchmark(family.name, family.run)
          ->ArgName("noise")
          ->Arg(noise)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace ttx::bench
