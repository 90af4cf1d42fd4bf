// The plain line decoder: the algorithm step by step, no shortcuts.  Any
// sample read at or beyond `available` throws, which ends the line with
// ShortLine wherever it happens.
#include "ReferenceLineDecoder.h"

#include <cstring>

namespace ttxtest {
namespace {

using ttx::vbi::LineDiagnostics;
using ttx::vbi::LineVerdict;

// Thrown from anywhere inside Decode with the verdict for the step that failed;
// ReferenceDecodeTeletextLine catches it, stores the verdict and returns false.
struct Rejected {
  LineVerdict verdict;
};

// Every sample read in Decode goes through operator[], so a read past `available` ends the decode
// with ShortLine, and the highest index read is tracked for the reach diagnostic.
class CSamples {
 public:
  CSamples(const uint8_t* line, size_t available) : m_line(line), m_available(available) {}

  uint32_t operator[](size_t i) {
    if (i >= m_available) throw Rejected{LineVerdict::ShortLine};
    // Reach is one past the highest index read so far: reading sample 40 after sample 12 leaves it
    // at 41.
    if (i + 1 > m_reach) m_reach = i + 1;
    return m_line[i];
  }
  size_t Reach() const { return m_reach; }

 private:
  const uint8_t* m_line;
  size_t m_available;
  size_t m_reach = 0;
};

// Each diagnostic is written as soon as its step finishes, so a rejection keeps the values of the
// steps before it. Sample values are widened to uint32_t, so the sums below cannot wrap at 8 bits.
void Decode(CSamples& L, uint32_t A, uint8_t packet[42], LineDiagnostics& d) {
  // 1. Black level.
  uint32_t sum = 0;
  // Samples 0 to 15 inclusive make 16 values, which is why the sum is divided by 16 (truncating).
  for (size_t k = 0; k <= 15; ++k) sum += L[k];
  const uint32_t B = sum / 16;
  d.blackLevel = B;

  // 2. Run-in threshold.
  const uint32_t T = 2 * (B - A) - ((B - A) / 4);
  // T is twice (B - A) less a quarter of it, both truncating: B = 40 and A = 10 give 60 - 7 = 53.
  d.threshold = T;

  // 3. Start of the run-in.
  size_t i = 16;
  // The run-in search starts after the 16 black-level samples and gives up at 200.
  for (;;) {
    if (i >= 200) throw Rejected{LineVerdict::NoRunIn};
    if (L[i] >= T) break;
    i = i + 1;
  }
  d.runInStart = static_cast<uint32_t>(i);

  // 4. Climb to the first peak.
  uint32_t p = L[i];
  // A sample equal to the previous one keeps the climb going, so a flat top is crossed. The loop
  // stops on the first lower sample, leaving i one past the peak.
  i = i + 1;
  for (;;) {
    if (i >= 200) throw Rejected{LineVerdict::NoPeak};
    if (L[i] < p) break;
    p = L[i];
    i = i + 1;
  }

  // 5. Descend to the following trough.
  p = L[i];
  // The mirror of the climb: equal samples continue, and the first higher sample stops it, one
  // past the trough.
  i = i + 1;
  for (;;) {
    if (i >= 200) throw Rejected{LineVerdict::NoTrough};
    if (L[i] > p) break;
    p = L[i];
    i = i + 1;
  }

  // 6. Slicing level.
  sum = 0;
  // The 72 samples from i onward are only bounded by `available`, not by 200.
  for (size_t k = 0; k < 72; ++k) sum += L[i + k];
  const uint32_t S = sum / 72;
  d.slicingStart = static_cast<uint32_t>(i);
  d.slicingLevel = S;

  // 7. First rising edge.
  for (;;) {
    // i continues from the slicing start, so the edge is the first sample at or above S after the
    // trough.
    if (i >= 200) throw Rejected{LineVerdict::NoRisingEdge};
    if (!(L[i] < S)) break;
    i = i + 1;
  }

  // 8. Base.
  const size_t Base = i - 1;
  // Base is the sample just before the edge, and the sample before Base must be below S as well.
  if (L[Base - 1] >= S) throw Rejected{LineVerdict::NoLowBeforeEdge};
  d.base = static_cast<uint32_t>(Base);

  // 9. Edge scan.
  size_t q = Base;
  // f is the distance from Base in 1/4096 sample units, advanced by 4096 whenever q moves, so f
  // stays (q - Base) * 4096.
  uint32_t f = 0;
  bool rising = true;
  bool havePrevious = false, haveFirst = false, haveSecond = false;
  uint32_t previousEdge = 0, firstEdge = 0, secondEdge = 0;
  uint32_t c[13];
  int centres = 0;
  // Fourteen crossings alternate rising and falling, and each neighbouring pair gives one of the
  // 13 centres.
  for (int n = 0; n < 14; ++n) {
    if (q >= 300) throw Rejected{LineVerdict::EdgesOutsideWindow};
    while (q < 300 && !(rising && L[q] >= S) && !(!rising && L[q] <= S)) {
      q = q + 1;
      f = f + 4096;
    }
    if (q >= 300) throw Rejected{LineVerdict::EdgesOutsideWindow};
    rising = !rising;
    uint32_t e;
    // A sample exactly at S is the edge. Otherwise the crossing is interpolated between q-1 and q,
    // rounding to nearest. With S = 100, x = 80 and y = 120: (81920 + 20) / 40 = 2048, so e = f -
    // 2048, halfway back.
    if (L[q] == S) {
      e = f;
    } else {
      const uint32_t x = L[q - 1];
      const uint32_t y = L[q];
      uint32_t num, den;
      if (x > S) {
        num = x - S;
        den = x - y;
      } else {
        num = S - x;
        den = y - x;
      }
      e = f - 4096 + (4096 * num + den / 2) / den;
    }
    d.edges[n] = e;
    // Only the first two edges are kept; they bound the phase search.
    if (!haveFirst) {
      firstEdge = e;
      haveFirst = true;
    } else if (!haveSecond) {
      secondEdge = e;
      haveSecond = true;
    }
    if (havePrevious) {
      // Each centre is the rounded mean of an edge and the one before it.
      c[centres] = (previousEdge + e + 1) / 2;
      d.centres[centres] = c[centres];
      ++centres;
    }
    previousEdge = e;
    havePrevious = true;
    // q moves past the crossing so the next search looks for the opposite direction after it.
    q = q + 1;
    f = f + 4096;
  }

  // 10. Clock phase.
  const int32_t first = static_cast<int32_t>(firstEdge);
  const int32_t second = static_cast<int32_t>(secondEdge);
  // Step is the first-to-second span divided by 30, rounded up: a span of 20000 gives 20015 / 30 =
  // 667.
  const int32_t step = (second - first + 15) / 30;
  uint32_t bestPhase = 0;
  uint32_t bestError = 4294967295u;
  // Each candidate h places 13 points 20941 apart and sums their squared distances to the centres.
  // Only a strictly smaller error replaces the best, so ties keep the earliest h.
  for (int32_t h = first; h < second; h += step) {
    uint32_t error = 0;
    for (int j = 0; j < 13; ++j) {
      // Unsigned arithmetic: a negative difference wraps, and its square equals the true square
      // modulo 2^32.
      const uint32_t diff = static_cast<uint32_t>(h) + 20941u * static_cast<uint32_t>(j) - c[j];
      error += diff * diff;
    }
    if (error < bestError) {
      bestError = error;
      bestPhase = static_cast<uint32_t>(h);
    }
  }
  d.phaseStep = step;
  d.phase = bestPhase;
  d.phaseError = bestError;

  // 11. Sample value and bit at a position.
  auto bitAt = [&](uint32_t h) {
    // h splits into a whole sample k past Base and a fraction r, which sets the rounded linear
    // interpolation between the two samples. With u = 60, w = 140 and r = 1024: 60 + 83968 / 4096
    // = 80.
    const uint32_t k = h / 4096;
    const uint32_t r = h % 4096;
    const uint32_t u = L[Base + k];
    const uint32_t w = L[Base + k + 1];
    uint32_t value;
    if (u > w) {
      value = u - (r * (u - w) + 2048) / 4096;
    } else {
      value = u + (r * (w - u) + 2048) / 4096;
    }
    return value >= S;
  };

  // 12. Framing code.
  uint32_t h = bestPhase;
  uint32_t reg = 0;
  int bits = 0;
  // Bits enter at bit 7 and shift down, so the first bit read ends lowest. The register is tested
  // before each new bit, and at most 24 bits are read; h then carries on into the packet.
  for (int n = 0; n < 24; ++n) {
    if (reg == 0x27) break;
    reg = reg >> 1;
    if (bitAt(h)) reg |= 0x80;
    h = h + 20941;
    ++bits;
  }
  if (reg != 0x27) throw Rejected{LineVerdict::NoFramingCode};
  d.framingBits = bits;

  // 13. Packet.
  for (int n = 0; n < 42; ++n) {
    // Each byte is built the same way, least significant bit first, with h running on from the
    // framing code.
    uint32_t byte = 0;
    for (int b = 0; b < 8; ++b) {
      byte = byte >> 1;
      if (bitAt(h)) byte |= 0x80;
      h = h + 20941;
    }
    packet[n] = static_cast<uint8_t>(byte);
  }
}

}  // namespace

// The packet is decoded into a local buffer and copied only on success, so the caller's packet is
// left unchanged on rejection. Diagnostics are cleared first and must not be null; reach is set
// only on success.
bool ReferenceDecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset, uint8_t packet[42],
                                 LineDiagnostics* diagnostics) {
  LineDiagnostics& d = *diagnostics;
  d = LineDiagnostics{};
  CSamples samples(line, available);
  uint8_t bytes[42];
  try {
    Decode(samples, blackOffset, bytes, d);
  } catch (const Rejected& rejected) {
    d.verdict = rejected.verdict;
    return false;
  }
  d.reach = samples.Reach();
  std::memcpy(packet, bytes, sizeof bytes);
  return true;
}

}  // namespace ttxtest
