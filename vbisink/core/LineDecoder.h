// The teletext line decoder: one raw VBI line of 8-bit luminance samples,
// taken at 35468950 Hz (eight times the PAL colour subcarrier), to one
// 42-byte WST packet, or to nothing.
//
// The decoder finds the clock run-in, sets its slicing level from the run-in
// itself, measures the first 14 run-in edges to sub-sample precision, fits the
// bit clock's phase to them, checks the framing code 0x27 and reads 42 bytes,
// least significant bit first.  Every decision is made in integers, in the
// order and with the constants below, so that two builds (and the reference
// the tests hold it to) accept the same lines and return the same bytes.
//
// Portable and hot: it runs for every line of every field on the streaming
// thread.  No allocation, lock, log, virtual call or floating point; every
// working value lives on the caller's stack, so decoders in several graphs of
// one process never disturb each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ttx::vbi {

inline constexpr uint32_t kVbiSamplingRate = 35468950;  // Hz
inline constexpr int kLinePacketSize = 42;                // bytes of a decoded packet

// Positions are fixed point with 12 fraction bits: 4096 units per sample.
inline constexpr uint32_t kPositionShift = 12;
inline constexpr uint32_t kPositionOne = 1u << kPositionShift;
// One teletext bit (6.9375 Mbit/s) is 5.11255 samples: 20941 units.
inline constexpr uint32_t kBitPeriod = 20941;

inline constexpr size_t kBlackLevelSamples = 16;   // L[0..15] give the black level
inline constexpr size_t kRunInWindowEnd = 200;     // run-in, peak, trough and first edge before this
inline constexpr size_t kSlicingSamples = 72;      // averaged for the slicing level
inline constexpr size_t kEdgeWindowEnd = 300;      // the 14 measured edges before this
inline constexpr int kRunInEdges = 14;
inline constexpr int kBitCentres = kRunInEdges - 1;
inline constexpr int32_t kPhaseSteps = 30;
inline constexpr int kFramingSearchBits = 24;
inline constexpr uint8_t kFramingCode = 0x27;

// Why a line gave no packet, in the order the decoder tests it.
enum class LineVerdict : uint8_t {
  Packet,              // decoded
  ShortLine,           // a sample the decoder needed lies at or beyond `available`
  NoRunIn,             // nothing reaches the run-in threshold in samples 16-199
  NoPeak,              // still climbing at sample 200
  NoTrough,            // still descending at sample 200
  NoRisingEdge,        // nothing reaches the slicing level before sample 200
  NoLowBeforeEdge,     // the sample before the edge's base is at or above the slicing level
  EdgesOutsideWindow,  // fewer than 14 run-in edges before sample 300
  NoFramingCode,       // 0x27 not seen within 24 bits
};

// The name of the enumerator, for test output.
const char* LineVerdictName(LineVerdict verdict);

// What the decoder saw on its way through one line, for tests and tools.
// Fields after the step that ended the decode stay 0.  Sample indexes count
// from the line start; edge, centre and phase positions are relative to
// `base`, in 1/4096 sample.
struct LineDiagnostics {
  LineVerdict verdict = LineVerdict::Packet;
  uint32_t blackLevel = 0;     // B: mean of L[0..15]
  uint32_t threshold = 0;      // T: run-in threshold
  uint32_t runInStart = 0;     // first sample at or above T
  uint32_t slicingStart = 0;   // sample after the first run-in trough: the level's window starts here
  uint32_t slicingLevel = 0;   // S
  uint32_t base = 0;           // last sample below S before the first rising edge
  uint32_t edges[kRunInEdges] = {};
  uint32_t centres[kBitCentres] = {};
  int32_t phaseStep = 0;
  uint32_t phase = 0;          // best clock phase: centre of the first sliced bit
  uint32_t phaseError = 0;     // its squared error, modulo 2^32
  int framingBits = 0;         // bits read until 0x27 stood in the register
  size_t reach = 0;            // Packet only: one past the last sample read
};

// Decodes the line whose first sample is line[0].  `available` counts the
// samples from line[0] to the end of the caller's data; the decoder reads
// the first 300 samples while searching and, while reading bits, up to about
// 1850 samples past the run-in, which MAY run into the following lines of the
// buffer.  It never reads line[available] or beyond: a line that would need
// such a sample gives no packet.  `blackOffset` is subtracted from the black
// level before the run-in threshold is formed (the VBI sink passes 0).
//
// true: `packet` holds the 42 bytes as transmitted (address bytes first,
// Hamming and parity untouched).  false: no packet, and `packet` is left
// untouched.  `line` MAY be null when `available` is 0.
bool DecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset,
                        uint8_t packet[kLinePacketSize]) noexcept;

// The same decode, filling `diagnostics` (which MUST NOT be null) as well.
// A separate instantiation, so the plain call above pays nothing for it.
bool DecodeTeletextLine(const uint8_t* line, size_t available, uint8_t blackOffset,
                        uint8_t packet[kLinePacketSize], LineDiagnostics* diagnostics) noexcept;

// Decodes the lines of a buffer: one starting every `stride` bytes from
// data[0] while the start lies below data[end], each given the bytes from
// its start to `end`, in line order, until `maxPackets` packets are found.
// The packets go to packets[0], packets[1], ...; returns their count.  A
// stride of 0 yields no lines.  Reads nothing at or beyond data[end].
int DecodeTeletextLines(const uint8_t* data, size_t end, size_t stride, uint8_t (*packets)[kLinePacketSize],
                        int maxPackets) noexcept;

}  // namespace ttx::vbi
