// Deterministic pseudo-random numbers (splitmix64) for the service generator,
// the VBI modulator and seeded tests.  The same seed gives the same sequence
// with every compiler and on every platform, which the standard library's
// distributions do not promise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ttx {

class CRandom {
 public:
  explicit CRandom(uint64_t seed) : m_state(seed) {}

  uint64_t Next() {
    m_state += 0x9E3779B97F4A7C15u;
    uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  // A number from lo to hi inclusive; lo MUST NOT exceed hi.  The modulo
  // bias is far below anything a test service could show.
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

  // A number in [lo, hi) from the top 53 bits.
  double Real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  bool Percent(int chance) { return Between(0, 99) < chance; }

  // One element of a non-empty container.
  template <typename Container>
  const auto& Pick(const Container& items) {
    return items[static_cast<size_t>(Next() % items.size())];
  }

 private:
  uint64_t m_state;
};

}  // namespace ttx
