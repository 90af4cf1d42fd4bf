// The teletext line decoder.  Hot: runs for every VBI line on the streaming
// thread.  Contract and constants in LineDecoder.h.
//
// Implementation notes
// - Every scan's end is clamped to `available` once, before the scan, so no
//   loop checks a bound per sample.  A scan that runs out at the clamp stops
//   exactly where the plain algorithm would need a sample that is not there;
//   both end the line, and the verdict says which.
// - Reading a bit at position h needs samples base + (h >> 12) and the one
//   after it.  How many of the 360 possible bit positions fit before
//   `available` is worked out once, with one division, so neither bit loop
//   checks a bound.
// - The clock phase error sum_j (h + 20941 j - c[j])^2 modulo 2^32 equals
//   13 h^2 + 2 h A1 + A2 modulo 2^32, with a_j = 20941 j - c[j], A1 = sum a_j
//   and A2 = sum a_j^2: ring arithmetic modulo 2^32 keeps the identity exact,
//   wrap-around included, so a candidate costs two products, not thirteen.
// - A bit whose two samples lie on the same side of the slicing level takes
//   that side without the interpolation, which cannot leave the range
//   between them (see BitAt).
// - Where SSE2 is there (every x86-64 build), the bits are sliced eight at a
//   time (ByteAt): eight 16-bit lanes, each with its own sample pair and
//   fraction, the same integer interpolation as BitAt for every bit.  The
//   framing code is then looked for in the first 24 bits sliced at once, as
//   the register would have held them after each bit.  The run-in's first
//   sample and the first rising edge are found 16 samples at a time, and
//   the level sums add 8 samples an instruction.  Other builds (32-bit x86
//   without SSE2) take the same steps a sample and a bit at a time.
// - The diagnostics are written through a probe template parameter; the plain
//   entry point instantiates the empty probe, which compiles to nothing.
#include "LineDecoder.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ttx::vbi {
namespace {

inline constexpr int kTotalBits = kFramingSearchBits + kLinePacketSize * 8;  // the most a line is read for
inline constexpr uint32_t kHalfUnit = kPositionOne / 2;                     // rounding for the >> 12

struct NoProbe {
  void Levels(uint32_t, uint32_t) {}
  void RunInStart(size_t) {}
  void SlicingLevel(size_t, uint32_t) {}
  void Base(size_t) {}
  void Edge(int, uint32_t) {}
  void Centre(int, uint32_t) {}
  void Phase(int32_t, uint32_t, uint32_t) {}
  void FramingBits(int) {}
  void Reach(size_t) {}
  bool Reject(LineVerdict) { return false; }
};

class CRecordingProbe {
 public:
  explicit CRecordingProbe(LineDiagnostics* diagnostics) : m_d(*diagnostics) { m_d = LineDiagnostics{}; }

  void Levels(uint32_t black, uint32_t threshold) { m_d.blackLevel = black, m_d.threshold = threshold; }
  void RunInStart(size_t i) { m_d.runInStart = static_cast<uint32_t>(i); }
  void SlicingLevel(size_t start, uint32_t level) {
    m_d.slicingStart = static_cast<uint32_t>(start);
    m_d.slicingLevel = level;
  }
  void Base(size_t base) { m_d.base = static_cast<uint32_t>(base); }
  void Edge(int n, uint32_t position) { m_d.edges[n] = position; }
  void Centre(int j, uint32_t position) { m_d.centres[j] = position; }
  void Phase(int32_t step, uint32_t phase, uint32_t error) {
    m_d.phaseStep = step, m_d.phase = phase, m_d.phaseError = error;
  }
  void FramingBits(int bits) { m_d.framingBits = bits; }
  void Reach(size_t reach) { m_d.reach = reach; }
  bool Reject(LineVerdict verdict) {
    m_d.verdict = verdict;
    return false;
  }

 private:
  LineDiagnostics& m_d;
};

// The verdict for a scan that ran out at its clamped end: the window's own
// when the window ended it, else the line was too short for the scan.
constexpr LineVerdict OutOfWindow(size_t available, size_t windowEnd, LineVerdict verdict) {
  return available >= windowEnd ? verdict : LineVerdict::ShortLine;
}

// The sliced bit (0 or 1) at position h, in units from `samples`: linear
// interpolation between the samples u and w around h, the step from u
// rounded half up in size (u - ((r (u - w) + 2048) >> 12) going down,
// u + ((r (w - u) + 2048) >> 12) going up), compared with the slicing level.
// The step never exceeds |w - u| (r < 4096), so the value lies between u and
// w: when both are on one side of the level, so is the bit, and the
// interpolation is skipped.  Bit centres mostly sit on a plateau, where this
// test is well predicted; the interpolation itself has no branch on the
// data, which would mispredict about every other bit.  int is wide enough:
// r |w - u| < 2^20.
inline uint32_t BitAt(const uint8_t* samples, uint32_t h, int level) {
  const uint32_t k = h >> kPositionShift;
  const int u = samples[k];
  const int w = samples[k + 1];
  const bool high = u >= level;
  if (high == (w >= level)) return high ? 1u : 0u;
  const int r = static_cast<int>(h & (kPositionOne - 1));
  const int slope = w - u;
  const int size = (r * (slope < 0 ? -slope : slope) + static_cast<int>(kHalfUnit)) >> kPositionShift;
  const int value = u + (slope < 0 ? -size : size);
  return value >= level ? 1u : 0u;
}

#if defined(__SSE2__)

// The sum of the kCount samples from p; kCount a multiple of 8.
template <size_t kCount>
inline uint32_t SampleSum(const uint8_t* p) {
  static_assert(kCount % 8 == 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;  // two 64-bit partial sums
  size_t k = 0;
  for (; k + 16 <= kCount; k += 16) {
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), zero));
  }
  if (k < kCount) {
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_srli_si128(sums, 8))));
}

// The two samples from p, the first in the low byte.
inline int SamplePair(const uint8_t* p) {
  uint16_t pair;
  std::memcpy(&pair, p, sizeof pair);
  return pair;
}

// The bits at h, h + 20941, ... h + 7 x 20941, the first in bit 0: BitAt for
// all eight, one 16-bit lane each.  When every pair lies on one side of the
// level, as nearly always on a clean line, the bits are the sides of u, as
// BitAt's shortcut has it; otherwise all eight are interpolated:
//   pairs  u in the low byte, w in the high byte
//   r16    the fraction r = h mod 4096, times 16: 20941 j mod 4096 is 461 j
//          for j < 8, and the lanes wrap 16 r modulo 65536 as r wraps
//          modulo 4096
//   t      (r |w - u| + 2048) >> 12 from the product 16 r |w - u| (< 2^24):
//          its high half is r |w - u| >> 12, and bit 15 of its low half is
//          bit 11 of r |w - u|, which the + 2048 carries up
//   value  u + t going up, u - t going down, then compared with the level
// The shortcut saves a sixth of a clean line's time and costs noisy lines
// (noise of 12 levels) about 2%, where most bytes fail it.
inline uint32_t ByteAt(const uint8_t* samples, uint32_t h, int level) {
  __m128i pairs = _mm_cvtsi32_si128(SamplePair(samples + (h >> kPositionShift)));
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 1 * kBitPeriod) >> kPositionShift)), 1);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 2 * kBitPeriod) >> kPositionShift)), 2);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 3 * kBitPeriod) >> kPositionShift)), 3);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 4 * kBitPeriod) >> kPositionShift)), 4);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 5 * kBitPeriod) >> kPositionShift)), 5);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 6 * kBitPeriod) >> kPositionShift)), 6);
  pairs = _mm_insert_epi16(pairs, SamplePair(samples + ((h + 7 * kBitPeriod) >> kPositionShift)), 7);
  constexpr int kStep = (kBitPeriod % kPositionOne) * 16;  // 461 x 16
  static_assert(7 * (kBitPeriod % kPositionOne) < kPositionOne, "the fractions of one byte rise without wrapping");
  const __m128i steps = _mm_setr_epi16(0, kStep, 2 * kStep, 3 * kStep, static_cast<short>(4 * kStep),
                                       static_cast<short>(5 * kStep), static_cast<short>(6 * kStep),
                                       static_cast<short>(7 * kStep));
  const __m128i levelLess1 = _mm_set1_epi16(static_cast<short>(level - 1));
  const __m128i u = _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
  const __m128i w = _mm_srli_epi16(pairs, 8);
  const __m128i uHigh = _mm_cmpgt_epi16(u, levelLess1);
  if (_mm_movemask_epi8(_mm_xor_si128(uHigh, _mm_cmpgt_epi16(w, levelLess1))) == 0) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(uHigh, uHigh))) & 0xFF;
  }
  const __m128i r16 = _mm_add_epi16(_mm_set1_epi16(static_cast<short>((h & (kPositionOne - 1)) << 4)), steps);
  const __m128i slope = _mm_sub_epi16(w, u);
  const __m128i down = _mm_srai_epi16(slope, 15);  // all ones where w < u
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(slope, down), down);
  const __m128i t = _mm_add_epi16(_mm_mulhi_epu16(r16, size), _mm_srli_epi16(_mm_mullo_epi16(r16, size), 15));
  const __m128i value = _mm_add_epi16(u, _mm_sub_epi16(_mm_xor_si128(t, down), down));
  const __m128i ones = _mm_cmpgt_epi16(value, levelLess1);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ones, ones))) & 0xFF;
}

// The first index from i below end whose sample is at or above level (at
// most 255), or end; reads nothing at or beyond end.
inline size_t FirstAtOrAbove(const uint8_t* line, size_t i, size_t end, uint32_t level) {
  const __m128i bound = _mm_set1_epi8(static_cast<char>(level));
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const auto atOrAbove = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, bound), x)));
    if (atOrAbove != 0) return i + static_cast<size_t>(std::countr_zero(atOrAbove));
  }
  while (i < end && line[i] < level) ++i;
  return i;
}

#else

template <size_t kCount>
inline uint32_t SampleSum(const uint8_t* p) {
  uint32_t sum = 0;
  for (size_t k = 0; k < kCount; ++k) sum += p[k];
  return sum;
}

inline uint32_t ByteAt(const uint8_t* samples, uint32_t h, int level) {
  uint32_t byte = 0;
  for (int b = 0; b < 8; ++b, h += kBitPeriod) byte |= BitAt(samples, h, level) << b;
  return byte;
}

inline size_t FirstAtOrAbove(const uint8_t* line, size_t i, size_t end, uint32_t level) {
  while (i < end && line[i] < level) ++i;
  return i;
}

#endif

template <typename Probe>
bool Decode(const uint8_t* line, size_t available, uint8_t blackOffset, uint8_t* packet, Probe& probe) {
  // Black level and run-in threshold.  All unsigned 32-bit: an offset above
  // the black level wraps the swing, and the threshold is then out of reach.
  if (available < kBlackLevelSamples) return probe.Reject(LineVerdict::ShortLine);
  const uint32_t black = SampleSum<kBlackLevelSamples>(line) / kBlackLevelSamples;
  const uint32_t swing = black - blackOffset;
  const uint32_t threshold = 2 * swing - swing / 4;
  probe.Levels(black, threshold);

  // Run-in start, its first peak and the trough after it, all before sample 200.
  const size_t runInEnd = available < kRunInWindowEnd ? available : kRunInWindowEnd;
  size_t i = kBlackLevelSamples;
  if (threshold > 255) {
    i = runInEnd;  // no 8-bit sample can reach it: skip the scan
  } else {
    i = FirstAtOrAbove(line, i, runInEnd, threshold);
  }
  if (i >= runInEnd) return probe.Reject(OutOfWindow(available, kRunInWindowEnd, LineVerdict::NoRunIn));
  probe.RunInStart(i);

  uint32_t p = line[i++];
  while (i < runInEnd && line[i] >= p) p = line[i++];
  if (i >= runInEnd) return probe.Reject(OutOfWindow(available, kRunInWindowEnd, LineVerdict::NoPeak));
  p = line[i++];
  while (i < runInEnd && line[i] <= p) p = line[i++];
  if (i >= runInEnd) return probe.Reject(OutOfWindow(available, kRunInWindowEnd, LineVerdict::NoTrough));

  // Slicing level: the mean of 72 samples from the one after the trough.
  // i < available here, so the subtraction cannot wrap.
  if (available - i < kSlicingSamples) return probe.Reject(LineVerdict::ShortLine);
  const uint32_t level = SampleSum<kSlicingSamples>(line + i) / kSlicingSamples;
  probe.SlicingLevel(i, level);

  // First rising edge; base is the last sample below the level.  i >= 18
  // here (start 16, at least one step up and one down), so base - 1 >= 16.
  i = FirstAtOrAbove(line, i, runInEnd, level);
  if (i >= runInEnd) return probe.Reject(OutOfWindow(available, kRunInWindowEnd, LineVerdict::NoRisingEdge));
  const size_t base = i - 1;
  if (line[base - 1] >= level) return probe.Reject(LineVerdict::NoLowBeforeEdge);
  probe.Base(base);

  // Fourteen edges before sample 300, alternately rising (first sample at or
  // above the level) and falling (first at or below), each placed between
  // its sample and the one before by linear interpolation.
  //   q        sample index of the edge scan
  //   e        edge position, units from base (q - base is at least 1 at
  //            every edge, so e cannot go below 0)
  //   centres  midpoints of successive edges, units from base
  // The divisor is never 0: a rising edge's previous sample lies at or below
  // the level and its own above, a falling edge's previous sample at or
  // above and its own below.  When the previous sample of a falling edge
  // equals the level the divisor wraps (y - x with y < x) and the quotient is
  // 0, placing the edge on that sample, which is where it is.  The scans go
  // sample by sample: edges two or three samples apart leave a 16-sample
  // probe nothing to skip (measured slower).
  const size_t edgeEnd = available < kEdgeWindowEnd ? available : kEdgeWindowEnd;
  size_t q = base;
  uint32_t previous = 0, firstEdge = 0, secondEdge = 0;
  uint32_t centres[kBitCentres];
  for (int n = 0; n < kRunInEdges; ++n) {
    if ((n & 1) == 0) {
      while (q < edgeEnd && line[q] < level) ++q;
    } else {
      while (q < edgeEnd && line[q] > level) ++q;
    }
    if (q >= edgeEnd) return probe.Reject(OutOfWindow(available, kEdgeWindowEnd, LineVerdict::EdgesOutsideWindow));
    const uint32_t f = static_cast<uint32_t>(q - base) << kPositionShift;
    const uint32_t y = line[q];
    uint32_t e = f;
    if (y != level) {
      const uint32_t x = line[q - 1];
      uint32_t num, den;
      if (x > level) {
        num = x - level, den = x - y;
      } else {
        num = level - x, den = y - x;
      }
      e = f - kPositionOne + (kPositionOne * num + den / 2) / den;
    }
    probe.Edge(n, e);
    if (n == 0) {
      firstEdge = e;
    } else {
      if (n == 1) secondEdge = e;
      centres[n - 1] = (previous + e + 1) / 2;
      probe.Centre(n - 1, centres[n - 1]);
    }
    previous = e;
    ++q;
  }

  // Clock phase: the candidate between the first two edges whose bit grid
  // best fits the 13 centres, by squared error modulo 2^32 (see the notes
  // above for the closed form).  Positions stay below 300 * 4096, so the
  // signed conversions are exact.  The step is at least 1 whenever the first
  // edge lies below the second: they are then at least 32 units apart, as the
  // interpolation puts a crossing 16 units or more from the sample on the
  // far side unless the sample equals the level.  So there are at most 44
  // candidates.  The step > 0 test therefore changes no decision; it only
  // keeps the streaming thread out of an endless loop should a change of
  // constants ever break that argument.
  const int32_t first = static_cast<int32_t>(firstEdge);
  const int32_t second = static_cast<int32_t>(secondEdge);
  const int32_t step = (second - first + 15) / kPhaseSteps;
  uint32_t a1 = 0, a2 = 0;
  for (int j = 0; j < kBitCentres; ++j) {
    const uint32_t a = static_cast<uint32_t>(j) * kBitPeriod - centres[j];
    a1 += a;
    a2 += a * a;
  }
  uint32_t phase = 0, bestError = UINT32_MAX;
  for (int32_t h = first; step > 0 && h < second; h += step) {
    const uint32_t u = static_cast<uint32_t>(h);
    const uint32_t error = static_cast<uint32_t>(kBitCentres) * u * u + 2 * u * a1 + a2;
    if (error < bestError) bestError = error, phase = u;
  }
  probe.Phase(step, phase, bestError);

  // Bits that fit: bit j sits at h = phase + 20941 j and needs sample
  // base + (h >> 12) + 1 < available, that is h < room * 4096.  room >= 1:
  // the edge scan read past base.  A room beyond 64K samples fits every bit.
  const size_t room = available - base - 1;
  const uint64_t limit = static_cast<uint64_t>(room < (size_t{1} << 16) ? room : (size_t{1} << 16)) << kPositionShift;
  const uint64_t fitting = limit > phase ? (limit - phase + kBitPeriod - 1) / kBitPeriod : 0;
  const int fit = fitting < kTotalBits ? static_cast<int>(fitting) : kTotalBits;

  // Framing code, least significant bit first, within 24 bits.
  //   h     position of the next bit, units from base (12 fraction bits)
  //   reg   the last 8 bits read, the latest in bit 7
  //   bits  bits read so far
  // When all 24 bits fit they are sliced at once; after n bits the register
  // holds bits n - 8 to n - 1 of them (before 8 bits its bit 0 is still
  // clear, and so it cannot hold 0x27).  Otherwise bit by bit, until a bit
  // that does not fit ends the line.
  const uint8_t* const samples = line + base;
  const int bitLevel = static_cast<int>(level);
  uint32_t h = phase;
  uint32_t reg = 0;
  int bits = 0;
  if (fit >= kFramingSearchBits) {
    const uint32_t sliced = ByteAt(samples, h, bitLevel) | ByteAt(samples, h + 8 * kBitPeriod, bitLevel) << 8 |
                            ByteAt(samples, h + 16 * kBitPeriod, bitLevel) << 16;
    bits = 8;
    while (bits < kFramingSearchBits && ((sliced >> (bits - 8)) & 0xFF) != kFramingCode) ++bits;
    reg = (sliced >> (bits - 8)) & 0xFF;
    h += static_cast<uint32_t>(bits) * kBitPeriod;
  }
  while (bits < kFramingSearchBits && reg != kFramingCode) {
    if (bits == fit) return probe.Reject(LineVerdict::ShortLine);
    reg = (reg >> 1) | (BitAt(samples, h, bitLevel) << 7);
    h += kBitPeriod;
    ++bits;
  }
  if (reg != kFramingCode) return probe.Reject(LineVerdict::NoFramingCode);
  probe.FramingBits(bits);

  // The 42 bytes, least significant bit first.  Every position is known to
  // fit before the first byte is written, so a rejected line leaves the
  // caller's packet alone.
  if (fit - bits < kLinePacketSize * 8) return probe.Reject(LineVerdict::ShortLine);
  for (int n = 0; n < kLinePacketSize; ++n) {
    packet[n] = static_cast<uint8_t>(ByteAt(samples, h, bitLevel));
    h += 8 * kBitPeriod;
  }
  probe.Reach(base + ((h - kBitPeriod) >> kPositionShift) + 2);
  return true;
}

}  // namespace

const char* LineVerdictName(LineVerdict verdict) {
  switch (verdict) {
    case LineVerdict::Packet: return "Packet";
    case LineVerdict::ShortLine: return "ShortLine";
    case LineVerdict::NoRunIn: return "NoRunIn";
    case LineVerdict::NoPeak: return "NoPeak";
    case LineVerdict::NoTrough: return "NoTrough";
    case LineVerdict::NoRisingEdge: return "NoRisingEdge";
    case LineVerdict::NoLowBeforeEdge: return "NoLowBeforeEdge";
    case LineVerdict::EdgesOutsideWindow: return "EdgesOutsideWindow";
    case LineVerdict::NoFramingCode: return "NoFramingCode";
  }
  return "?";
}

bool DecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset,
                        uint8_t packet[kLinePacketSize]) noexcept {
  NoProbe probe;
  return Decode(line, available, blackOffset, packet, probe);
}

bool DecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset,
                        uint8_t packet[kLinePacketSize], LineDiagnostics* diagnostics) noexcept {
  CRecordingProbe probe(diagnostics);
  return Decode(line, available, blackOffset, packet, probe);
}

int DecodeTeletextLines(const uint8_t* data, size_t end, size_t stride, uint8_t (*packets)[kLinePacketSize],
                        int maxPackets) noexcept {
  if (stride == 0) return 0;
  int count = 0;
  for (size_t start = 0; start < end && count < maxPackets; start += stride) {
    if (DecodeTeletextLine(data + start, end - start, 0, packets[count])) ++count;
    if (stride >= end - start) break;  // the next line starts past the data (and start + stride cannot wrap)
  }
  return count;
}

}  // namespace ttx::vbi
