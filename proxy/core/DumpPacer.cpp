// The pacing rule of dump-file playback (see DumpPacer.h).
#include "DumpPacer.h"

namespace ttx {

void CDumpPacer::AnchorIfUnset(uint32_t now, uint32_t stamp) {
  if (m_anchored) return;
  m_anchored = true;
  m_anchorClock = now;
  m_anchorStamp = stamp;
}

bool CDumpPacer::IsDue(uint32_t stamp, uint32_t now) const {
  // Unsigned 32-bit arithmetic: wrapping through zero is harmless.
  return m_anchored && static_cast<uint32_t>(stamp - m_anchorStamp) <= static_cast<uint32_t>(now - m_anchorClock);
}

}  // namespace ttx
