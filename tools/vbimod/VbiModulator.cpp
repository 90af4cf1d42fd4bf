// The VBI modulator: packets to raw 35468950 Hz lines.
#include "VbiModulator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace ttx::tools {
namespace {

// The clock run-in 0x55 0x55, least significant bit first: 1010...
constexpr uint8_t kRunIn[2] = {0x55, 0x55};

bool InRange(double value, double lo, double hi) { return value >= lo && value <= hi; }  // false for NaN

}  // namespace

bool CheckModulatorOptions(const VbiModulatorOptions& o, std::string* error) {
  struct Range {
    const char* name;
    double value, lo, hi;
  };
  const Range ranges[] = {
      {"start sample", o.startSample, -4096.0, 4096.0},
      {"start jitter", o.startJitter, 0.0, 256.0},
      {"samples per bit", o.samplesPerBit, 1.0, 64.0},
      {"black level", o.blackLevel, 0.0, 255.0},
      {"white level", o.whiteLevel, 0.0, 255.0},
      {"transition", o.transition, 0.0, 1.0},
      {"blur", o.blur, 0.0, 32.0},
      {"gain", o.gain, 0.0, 16.0},
      {"offset", o.offset, -255.0, 255.0},
      {"gain jitter", o.gainJitter, 0.0, 1.0},
      {"offset jitter", o.offsetJitter, 0.0, 255.0},
      {"noise", o.noise, 0.0, 128.0},
  };
  for (const Range& r : ranges) {
    if (!InRange(r.value, r.lo, r.hi)) {
      char text[96];
      std::snprintf(text, sizeof text, " must be from %g to %g", r.lo, r.hi);
      *error = r.name + std::string(text);
      return false;
    }
  }
  if (!(o.whiteLevel > o.blackLevel)) {
    *error = "white level must be above the black level";
    return false;
  }
  return true;
}

CVbiModulator::CVbiModulator(const VbiModulatorOptions& options) : m_options(options), m_random(options.seed) {
  // Gaussian taps out to three deviations; without blur a single tap passes
  // the signal through unchanged.
  const int radius = static_cast<int>(std::ceil(3.0 * options.blur));
  m_kernel.assign(static_cast<size_t>(2 * radius + 1), 0.0);
  if (radius == 0) {
    m_kernel[0] = 1.0;
  } else {
    double total = 0.0;
    for (int k = -radius; k <= radius; ++k) {
      const double tap = std::exp(-0.5 * (k * k) / (options.blur * options.blur));
      m_kernel[static_cast<size_t>(k + radius)] = tap;
      total += tap;
    }
    for (double& tap : m_kernel) tap /= total;
  }
  auto put = [this](int first, uint8_t byte) {
    for (int b = 0; b < 8; ++b) m_bits[first + b] = static_cast<uint8_t>((byte >> b) & 1);
  };
  put(0, kRunIn[0]);
  put(8, kRunIn[1]);
  put(16, options.framingCode);
}

double CVbiModulator::Uniform() { return m_random.Real(0.0, 1.0); }

double CVbiModulator::Symmetric() { return 2.0 * Uniform() - 1.0; }

// Sum of twelve uniforms: mean 6, variance 1.  Close enough to a normal
// distribution for channel noise (its tails stop at 6 deviations), and it
// needs no library function whose last bit might differ between runtimes.
double CVbiModulator::Gaussian() {
  double sum = 0.0;
  for (int k = 0; k < 12; ++k) sum += Uniform();
  return sum - 6.0;
}

double CVbiModulator::CleanLevel(double t, double start) const {
  if (!m_hasBurst) return m_options.blackLevel;
  const double x = (t - start) / m_options.samplesPerBit;  // position in bits
  const double half = m_options.transition / 2.0;
  if (x < -half || x >= kModulatedBits + half) return m_options.blackLevel;
  const double floorX = std::floor(x);
  const int b = static_cast<int>(floorX);
  const double u = x - floorX;  // 0 <= u < 1 within bit b
  auto bit = [this](int k) -> double { return k >= 0 && k < kModulatedBits ? m_bits[k] : 0.0; };
  auto rise = [](double s) { return 0.5 - 0.5 * std::cos(std::numbers::pi * s); };  // 0 -> 1 over s = 0..1
  double v = bit(b);
  if (u < half) {
    // Inside the transition from bit b - 1, centred on the boundary at u = 0.
    v = bit(b - 1) + (bit(b) - bit(b - 1)) * rise((u + half) / m_options.transition);
  } else if (u > 1.0 - half) {
    // Inside the transition to bit b + 1.
    v = bit(b) + (bit(b + 1) - bit(b)) * rise((u - (1.0 - half)) / m_options.transition);
  }
  return m_options.blackLevel + (m_options.whiteLevel - m_options.blackLevel) * v;
}

void CVbiModulator::Render(const uint8_t* packet, uint8_t* line, size_t samples) {
  // Every line draws the same random numbers in the same order (see header).
  const double start = m_options.startSample + m_options.startJitter * Symmetric();
  const double gain = m_options.gain * (1.0 + m_options.gainJitter * Symmetric());
  const double offset = m_options.offset + m_options.offsetJitter * Symmetric();

  m_hasBurst = packet != nullptr;
  if (m_hasBurst) {
    for (int n = 0; n < kModulatedPacketSize; ++n) {
      for (int b = 0; b < 8; ++b) m_bits[kRunInBits + 8 + 8 * n + b] = static_cast<uint8_t>((packet[n] >> b) & 1);
    }
  }
  const size_t taps = m_kernel.size();
  const size_t radius = taps / 2;
  m_clean.resize(samples + taps - 1);
  for (size_t k = 0; k < m_clean.size(); ++k) {
    m_clean[k] = CleanLevel(static_cast<double>(k) - static_cast<double>(radius), start);
  }
  for (size_t n = 0; n < samples; ++n) {
    double level = 0.0;
    for (size_t k = 0; k < taps; ++k) level += m_kernel[k] * m_clean[n + k];
    level = offset + gain * level;
    if (m_options.noise > 0.0) level += m_options.noise * Gaussian();
    level = std::floor(level + 0.5);
    line[n] = static_cast<uint8_t>(level < 0.0 ? 0.0 : level > 255.0 ? 255.0 : level);
  }
}

void CVbiModulator::ModulateLine(const uint8_t* packet, uint8_t* line, size_t samples) {
  Render(packet, line, samples);
}

void CVbiModulator::BlankLine(uint8_t* line, size_t samples) { Render(nullptr, line, samples); }

}  // namespace ttx::tools
