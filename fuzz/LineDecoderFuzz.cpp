// Fuzzes the teletext line decoder with arbitrary lines: any samples, any
// length (shorter than the decoder reads included), any black offset.  The
// line always sits in a buffer that ends where its data does, so a read past
// `available` is an AddressSanitizer report.  Besides not crashing:
//   - both overloads answer the same, with the same bytes;
//   - the diagnostics' verdict is Packet exactly when a packet is returned;
//   - a refused line leaves the packet buffer as it was;
//   - a packet comes only with 300 < reach <= available, and the line cut
//     at reach decodes to the same packet, cut one sample shorter it is a
//     short line;
//   - the plain reference decoder of the unit tests gives the same answer,
//     bytes and diagnostics (every step of the fast decoder is checked).
//
// Input: byte 0 the black offset; byte 1 the mode:
//   0-127    the rest of the input is the line;
//   128-255  a clean modulated line (one of four burst starts, bits 0-1)
//            with bytes 5 on written over it from sample 8 x byte 4, cut to
//            the 16-bit length in bytes 2-3 when that is below the line's
//            2048 samples.  Random bytes rarely hold a run-in, so this
//            reaches the clock, framing and packet steps quickly.
// The input is capped at 8 KiB.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "LineDecoder.h"
#include "ReferenceLineDecoder.h"
#include "VbiModulator.h"

namespace {

using ttx::vbi::LineDiagnostics;
using ttx::vbi::LineVerdict;
using Packet = std::array<uint8_t, ttx::vbi::kLinePacketSize>;

constexpr size_t kMaxInput = 8 << 10;
constexpr size_t kHeader = 5;  // template mode: offset, mode, length (2), damage position

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

// Four clean lines, the burst at the start, early, late and last of the
// run-in window, each carrying a packet with every byte value pattern.
const std::vector<uint8_t>& Template(int which) {
  static const std::array<std::vector<uint8_t>, 4> templates = [] {
    const double starts[] = {20.0, 60.0, 123.75, 180.0};
    Packet packet;
    for (size_t n = 0; n < packet.size(); ++n) packet[n] = static_cast<uint8_t>(n * 37 + 5);
    std::array<std::vector<uint8_t>, 4> lines;
    for (int k = 0; k < 4; ++k) {
      ttx::tools::VbiModulatorOptions options;
      options.startSample = starts[k];
      ttx::tools::CVbiModulator modulator(options);
      lines[k].resize(ttx::tools::kVbiLineSamples);
      modulator.ModulateLine(packet.data(), lines[k].data(), lines[k].size());
    }
    return lines;
  }();
  return templates[static_cast<size_t>(which)];
}

// The line the input describes (see the top of the file).
std::vector<uint8_t> BuildLine(const uint8_t* data, size_t size) {
  if (data[1] < 128) return std::vector<uint8_t>(data + 2, data + size);
  if (size < kHeader) return {};
  std::vector<uint8_t> line = Template(data[1] & 3);
  const size_t damageAt = size_t{8} * data[4];
  for (size_t k = kHeader; k < size && damageAt + k - kHeader < line.size(); ++k) {
    line[damageAt + k - kHeader] = data[k];
  }
  const size_t length = size_t{data[2]} | size_t{data[3]} << 8;
  if (length < line.size()) line.resize(length);
  return line;
}

// Decodes the first `available` samples of `line` in a buffer of exactly
// that size; checks the overloads against each other and against the
// reference.  Returns the verdict and fills `packet` and `diagnostics`.
LineVerdict Decode(const std::vector<uint8_t>& line, size_t available, uint8_t offset, Packet& packet,
                   LineDiagnostics& diagnostics) {
  const std::vector<uint8_t> exact(line.begin(), line.begin() + static_cast<ptrdiff_t>(available));
  const uint8_t* samples = exact.empty() ? nullptr : exact.data();
  Packet plain, reference;
  packet.fill(0x5A), plain.fill(0xA5), reference.fill(0x3C);
  LineDiagnostics referenceDiagnostics;
  const bool ok = ttx::vbi::DecodeTeletextLine(samples, available, offset, packet.data(), &diagnostics);
  const bool plainOk = ttx::vbi::DecodeTeletextLine(samples, available, offset, plain.data());
  const bool referenceOk =
      ttxtest::ReferenceDecodeTeletextLine(samples, available, offset, reference.data(), &referenceDiagnostics);

  Require(plainOk == ok, "both overloads give a packet, or neither");
  Require((diagnostics.verdict == LineVerdict::Packet) == ok, "the verdict is Packet exactly when a packet comes");
  if (ok) {
    Require(plain == packet, "both overloads give the same bytes");
    Require(diagnostics.reach > 300 && diagnostics.reach <= available, "a packet needs 300 < reach <= available");
  } else {
    Require(std::all_of(packet.begin(), packet.end(), [](uint8_t b) { return b == 0x5A; }) &&
                std::all_of(plain.begin(), plain.end(), [](uint8_t b) { return b == 0xA5; }),
            "a refused line leaves the packet untouched");
  }

  const LineDiagnostics& d = diagnostics;
  const LineDiagnostics& r = referenceDiagnostics;
  Require(referenceOk == ok && (!ok || reference == packet), "the reference gives the same answer");
  Require(d.verdict == r.verdict && d.blackLevel == r.blackLevel && d.threshold == r.threshold &&
              d.runInStart == r.runInStart && d.slicingStart == r.slicingStart && d.slicingLevel == r.slicingLevel &&
              d.base == r.base && std::memcmp(d.edges, r.edges, sizeof d.edges) == 0 &&
              std::memcmp(d.centres, r.centres, sizeof d.centres) == 0 && d.phaseStep == r.phaseStep &&
              d.phase == r.phase && d.phaseError == r.phaseError && d.framingBits == r.framingBits &&
              d.reach == r.reach,
          "the reference takes the same steps");
  return d.verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  const uint8_t offset = data[0];
  const std::vector<uint8_t> line = BuildLine(data, size);

  Packet packet;
  LineDiagnostics d;
  if (Decode(line, line.size(), offset, packet, d) != LineVerdict::Packet) return 0;

  // The decoder needs exactly `reach` samples.
  Packet again;
  LineDiagnostics dAgain;
  Require(Decode(line, d.reach, offset, again, dAgain) == LineVerdict::Packet && again == packet,
          "the line cut at its reach decodes the same");
  Require(Decode(line, d.reach - 1, offset, again, dAgain) == LineVerdict::ShortLine,
          "the line cut before its reach is a short line");
  return 0;
}
