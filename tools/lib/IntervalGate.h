// CIntervalGate: lets a stream of events through at most once per interval,
// for output that would otherwise flood a console (a magazine's header
// changes with every header transmitted, dozens of times a second).
//
// The caller supplies the time, in milliseconds of any monotonic clock, so
// the rule is tested without waiting.
#pragma once

#include <cstdint>

namespace ttx::tools {

class CIntervalGate {
 public:
  explicit CIntervalGate(uint64_t intervalMs) : m_intervalMs(intervalMs) {}

  // true for the first event and for every event at least the interval
  // after the last one let through; the others are dropped, not delayed.
  bool Pass(uint64_t nowMs) {
    if (m_passedAny && nowMs - m_lastMs < m_intervalMs) return false;
    m_passedAny = true;
    m_lastMs = nowMs;
    return true;
  }

 private:
  uint64_t m_intervalMs;
  bool m_passedAny = false;
  uint64_t m_lastMs = 0;
};

}  // namespace ttx::tools
