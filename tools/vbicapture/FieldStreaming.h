// The capture filter's streaming loop: fields from a source to a target at
// the pace of a live card.
//
// Pacing.  The first field goes out at once.  Each later field is due its
// stamp's distance from the previous field's stamp after the previous field
// was due; a distance longer than kMaxFieldGapMs (a pause in the recording)
// counts as that, and a stamp that goes back counts as no distance.  The
// first field of a later pass is due kVbiFieldPeriodMs after the last field
// of the pass before.  Due times add up, so waits do not drift; a target
// that is slower than the source makes the loop deliver late fields at once
// until it has caught up.  Before each delivery the loop asks the clock to
// wait until the field is due (at least a poll), so a stop request is seen
// at every field.
//
// Portable, no <windows.h>; no allocation per field.
#pragma once

#include <cstdint>

#include "DumpPlayer.h"
#include "VbiFieldSource.h"

namespace ttx::tools {

inline constexpr uint32_t kMaxFieldGapMs = 1000;

// Where fields go: the capture pin, a recorder in tests.
class IFieldTarget {
 public:
  virtual ~IFieldTarget() = default;
  // One field of kVbiFieldSize bytes at `lines`, valid for the call only.
  // false: the target takes no more, and streaming ends.
  virtual bool Deliver(const uint8_t* lines) = 0;
};

enum class StreamEnd : uint8_t {
  Stopped,  // the clock reported a stop request
  Refused,  // the target took no more
  Fault,    // the source failed: see its Fault()
};

// Streams until one of the ends above; `clock` is the player's clock of
// DumpPlayer.h (its WaitForStop MAY be called with 0 to poll).
StreamEnd StreamFields(IVbiFieldSource& source, IPlaybackClock& clock, IFieldTarget& target);

}  // namespace ttx::tools
