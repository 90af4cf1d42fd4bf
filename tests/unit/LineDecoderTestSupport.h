// What the line decoder's tests share: packets and lines, the synthetic line
// and its modulator settings, seeded random settings, .t42 archives.
#pragma once

#include "Random.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "VbiModulator.h"

namespace ttxtest {

using Packet = std::array<uint8_t, 42>;
using Line = std::vector<uint8_t>;

inline std::string Hex(const Packet& packet) {
  std::string text;
  char digits[4];
  for (uint8_t b : packet) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    text += digits;
  }
  return text;
}

inline bool AllBytes(const Packet& packet, uint8_t value) {
  return std::all_of(packet.begin(), packet.end(), [value](uint8_t b) { return b == value; });
}

// Seeded numbers for generated lines, the same everywhere.
using CTestRandom = ttx::CRandom;

// A packet with every bit pattern the slicer must handle: alternating bits,
// runs of ones and zeros longer than the run-in, single bits among runs.
inline Packet SamplePacket() {
  Packet p;
  for (size_t n = 0; n < p.size(); ++n) p[n] = static_cast<uint8_t>(n * 37 + 5);
  p[0] = 0x02, p[1] = 0x15;  // magazine 1, packet 0 in Hamming 8/4
  p[10] = 0x00, p[11] = 0x00, p[12] = 0xFF, p[13] = 0xFF, p[14] = 0x01, p[15] = 0xFE, p[16] = 0x55, p[17] = 0xAA;
  return p;
}

// The synthetic line: level 40, from sample 60 the burst at 5.11255 samples
// per bit, 1 bits at level 120, raised-cosine edges one bit wide.
inline ttx::tools::VbiModulatorOptions SyntheticOptions() {
  ttx::tools::VbiModulatorOptions o;
  o.startSample = 60.0;
  o.samplesPerBit = 5.11255;
  o.blackLevel = 40.0;
  o.whiteLevel = 120.0;
  o.transition = 1.0;
  return o;
}

inline Line Modulate(const Packet& packet, const ttx::tools::VbiModulatorOptions& options,
                     size_t samples = ttx::tools::kVbiLineSamples) {
  ttx::tools::CVbiModulator modulator(options);
  Line line(samples);
  modulator.ModulateLine(packet.data(), line.data(), line.size());
  return line;
}

inline Line Flat(uint8_t level) { return Line(ttx::tools::kVbiLineSamples, level); }

// Every packet of a .t42 archive; throws when it cannot be read whole.
inline std::vector<Packet> ReadT42(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  if (bytes.size() % 42 != 0) throw std::runtime_error(path + " is not whole packets");
  std::vector<Packet> packets(bytes.size() / 42);
  for (size_t n = 0; n < packets.size(); ++n) std::copy_n(bytes.data() + 42 * n, 42, packets[n].begin());
  return packets;
}

// A run-in and framing code from sample 60 at 5.11255 samples per bit, 1 bits
// 80 levels above black (40), each sample the exact share of the bits it
// covers, then 1 level of seeded jitter on samples 16-299; the packet is all
// zero.  Integers only, so the same seed gives the same line everywhere:
// tests pick seeds for which two clock phase candidates have equal errors.
inline Line IntegerRunInLine(uint64_t seed) {
  Line line(2048, 40);
  constexpr int kBits[24] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0};
  constexpr int64_t kScale = 100000, kPeriod = 511255;  // samples per bit x kScale
  for (int k = 0; k < 24; ++k) {
    const int64_t from = 60 * kScale + k * kPeriod, to = from + kPeriod;
    for (int64_t n = from / kScale; n <= to / kScale; ++n) {
      const int64_t covered = std::min(to, (n + 1) * kScale) - std::max(from, n * kScale);
      if (covered > 0) line[static_cast<size_t>(n)] = static_cast<uint8_t>(line[static_cast<size_t>(n)] + kBits[k] * 80 * covered / kScale);
    }
  }
  CTestRandom random(seed);
  for (size_t n = 16; n < 300; ++n) line[n] = static_cast<uint8_t>(line[n] + random.Between(-1, 1));
  return line;
}

// Modulator settings from good to hopeless: positions across and beyond the
// run-in window, clocks off by a few percent, any levels, blur, noise, a
// framing code that is sometimes wrong.
inline ttx::tools::VbiModulatorOptions RandomOptions(CTestRandom& random) {
  ttx::tools::VbiModulatorOptions o;
  o.startSample = random.Real(0.0, 240.0);
  o.samplesPerBit = random.Between(0, 1) == 0 ? ttx::tools::kTeletextSamplesPerBit : random.Real(4.8, 5.4);
  o.blackLevel = random.Real(0.0, 120.0);
  o.whiteLevel = random.Real(o.blackLevel + 1.0, 255.0);
  o.transition = random.Real(0.0, 1.0);
  o.blur = random.Between(0, 2) == 0 ? 0.0 : random.Real(0.0, 3.0);
  o.gain = random.Real(0.6, 1.4);
  o.offset = random.Real(-20.0, 20.0);
  o.noise = random.Between(0, 2) == 0 ? 0.0 : random.Real(0.0, 30.0);
  o.framingCode = random.Between(0, 4) == 0 ? static_cast<uint8_t>(random.Between(0, 255)) : 0x27;
  o.seed = random.Next();
  return o;
}

}  // namespace ttxtest
