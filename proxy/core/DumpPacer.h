// The pacing rule of dump-file playback: when a delivered record counts as
// due, so that the player goes on to the next record at once instead of
// waiting.
//
// A pass through the file is anchored at its first record: the clock
// reading at which the pass began and that record's time stamp.  A record
// is due when its stamp lies no further past the anchor stamp than the clock
// has moved past the anchor clock.  Both differences are taken as unsigned
// 32-bit values, so stamps and clock readings that wrap through zero compare
// correctly, and a record stamped earlier than the anchor (a difference near
// 2^32) counts as not due.  The anchor is unset at construction and MUST be
// unset at every rewind, so that each pass is paced from its own start.
//
// Portable, no allocation; one pacer per player, not thread-safe.
#pragma once

#include <cstdint>

namespace ttx {

class CDumpPacer {
 public:
  bool Anchored() const { return m_anchored; }

  // Starts a pass at clock reading `now` with the record stamped `stamp`,
  // unless a pass is already anchored.
  void AnchorIfUnset(uint32_t now, uint32_t stamp);

  // Forgets the anchor; the next AnchorIfUnset starts a new pass.
  void Unset() { m_anchored = false; }

  // Whether the record stamped `stamp` is due at clock reading `now`.  An
  // unanchored pacer counts nothing as due.
  bool IsDue(uint32_t stamp, uint32_t now) const;

 private:
  bool m_anchored = false;
  uint32_t m_anchorClock = 0;  // clock reading (ms) when the pass began
  uint32_t m_anchorStamp = 0;  // time stamp (ms) of the pass's first record
};

}  // namespace ttx
