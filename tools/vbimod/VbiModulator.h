// The VBI modulator: teletext packets to raw VBI lines as a Bt8x8 capture
// card delivers them, 8-bit luminance sampled at 35468950 Hz, for the line
// decoder's tests and benchmarks, the vbimod tool and the test capture filter.
//
// A modulated line is black (the black level) except for the teletext burst:
// from the start sample on, the clock run-in 1010... (16 bits), the framing
// code (0x27 unless a test asks for another), then the 42 packet bytes, every
// byte least significant bit first, 1 bits at the white level, 0 bits at the
// black level.  Bits follow each other at the teletext rate of 6.9375 Mbit/s,
// 5.11264 samples per bit.  The signal is then degraded in this order, as a
// real channel would: bit edges shaped as raised-cosine transitions, a
// Gaussian blur (the channel's bandwidth), the line's gain and offset (an AGC
// or clamp error), additive noise; finally rounded and clipped to 0-255.
//
// Deterministic: the same options and seed give the same lines, line after
// line.  Each line draws its start, gain and offset jitter (all three, even
// when they are 0) and then its noise from the modulator's own generator, so
// a seed's noise stays the same when jitter is switched on.
// Not thread-safe; one modulator per thread.  Floating point is fine here:
// the modulator is a tool, not a hot path.
#pragma once

#include "Random.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ttx::tools {

inline constexpr double kVbiSamplingRate = 35468950.0;  // Hz, eight times the PAL colour subcarrier
inline constexpr double kTeletextBitRate = 6937500.0;   // bit/s
inline constexpr double kTeletextSamplesPerBit = kVbiSamplingRate / kTeletextBitRate;
inline constexpr int kVbiLineSamples = 2048;  // samples a Bt8x8 card delivers per VBI line
inline constexpr int kVbiFieldLines = 16;     // lines per field in a capture frame
inline constexpr int kVbiFrameLines = 2 * kVbiFieldLines;
inline constexpr int kVbiFrameSize = kVbiLineSamples * kVbiFrameLines;
inline constexpr int kModulatedPacketSize = 42;
inline constexpr int kRunInBits = 16;
inline constexpr int kModulatedBits = kRunInBits + 8 + kModulatedPacketSize * 8;

struct VbiModulatorOptions {
  double startSample = 60.0;        // where the first run-in bit begins, in samples (may be fractional)
  double startJitter = 0.0;         // each line's start moves by up to this many samples, either way
  double samplesPerBit = kTeletextSamplesPerBit;
  double blackLevel = 40.0;         // 0 bits and everything outside the burst
  double whiteLevel = 120.0;        // 1 bits; above the black level
  double transition = 1.0;          // width of a bit edge in bit periods, 0 (hard) to 1 (raised cosine over a whole bit)
  double blur = 0.0;                // standard deviation of a Gaussian blur, in samples; 0 for none
  double gain = 1.0;                // the line's levels are multiplied by this ...
  double offset = 0.0;              // ... and then this is added
  double gainJitter = 0.0;          // each line's gain is multiplied by 1 + up to this, either way
  double offsetJitter = 0.0;        // each line's offset moves by up to this, either way
  double noise = 0.0;               // standard deviation of the added noise, in levels
  uint8_t framingCode = 0x27;       // tests use others to see lines refused
  uint64_t seed = 1;
};

// true when every option is within its range (see vbimod --help for the
// ranges); false with `*error` naming the first one that is not.
bool CheckModulatorOptions(const VbiModulatorOptions& options, std::string* error);

class CVbiModulator {
 public:
  // `options` MUST pass CheckModulatorOptions.
  explicit CVbiModulator(const VbiModulatorOptions& options);

  // Writes `samples` samples of a line carrying `packet` (42 bytes) to
  // `line`; a burst that runs past the end of the line is cut there.
  void ModulateLine(const uint8_t* packet, uint8_t* line, size_t samples);

  // Writes a line without teletext: the black level with the same gain,
  // offset and noise as a modulated line.
  void BlankLine(uint8_t* line, size_t samples);

  const VbiModulatorOptions& Options() const { return m_options; }

 private:
  void Render(const uint8_t* packet, uint8_t* line, size_t samples);
  // Level of the undegraded signal at time t (in samples), burst starting at `start`.
  double CleanLevel(double t, double start) const;
  double Uniform();       // [0, 1)
  double Symmetric();     // (-1, 1)
  double Gaussian();      // mean 0, deviation 1

  VbiModulatorOptions m_options;
  CRandom m_random;
  uint8_t m_bits[kModulatedBits] = {};  // the line's bits in transmission order
  bool m_hasBurst = false;
  std::vector<double> m_kernel;         // blur taps, centred, summing to 1 (one tap of 1 without blur)
  std::vector<double> m_clean;          // scratch: the clean signal with the kernel's margins
};

}  // namespace ttx::tools
