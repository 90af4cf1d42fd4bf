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
// - The diagnostics are written through a probe template parameter; the plain
//   entry point instantiates the empty probe, which compiles to nothing.
#include "LineDecoder.h"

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

template <typename Probe>
bool Decode(const uint8_t* line, size_t available, uint8_t blackOffset, uint8_t* packet, Probe& probe) {
  // Black level and run-in threshold.  All unsigned 32-bit: an offset above
  // the black level wraps the swing, and the threshold is then out of reach.
  if (available < kBlackLevelSamples) return probe.Reject(LineVerdict::ShortLine);
  uint32_t sum = 0;
  for (size_t k = 0; k < kBlackLevelSamples; ++k) sum += line[k];
  const uint32_t black = sum / kBlackLevelSamples;
  const uint32_t swing = black - blackOffset;
  const uint32_t threshold = 2 * swing - swing / 4;
  probe.Levels(black, threshold);

  // Run-in start, its first peak and the trough after it, all before sample 200.
  const size_t runInEnd = available < kRunInWindowEnd ? available : kRunInWindowEnd;
  size_t i = kBlackLevelSamples;
  if (threshold > 255) {
    i = runInEnd;  // no 8-bit sample can reach it: skip the scan
  } else {
    while (i < runInEnd && line[i] < threshold) ++i;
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
  sum = 0;
  for (size_t k = 0; k < kSlicingSamples; ++k) sum += line[i + k];
  const uint32_t level = sum / kSlicingSamples;
  probe.SlicingLevel(i, level);

  // First rising edge; base is the last sample below the level.  i >= 18
  // here (start 16, at least one step up and one down), so base - 1 >= 16.
  while (i < runInEnd && line[i] < level) ++i;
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
  // 0, placing the edge on that sample, which is where it is.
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
  const uint8_t* const samples = line + base;
  const int bitLevel = static_cast<int>(level);
  uint32_t h = phase;
  uint32_t reg = 0;
  int bits = 0;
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
    uint32_t byte = 0;
    for (int b = 0; b < 8; ++b) {
      byte = (byte >> 1) | (BitAt(samples, h, bitLevel) << 7);
      h += kBitPeriod;
    }
    packet[n] = static_cast<uint8_t>(byte);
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

}  // namespace ttx::vbi
