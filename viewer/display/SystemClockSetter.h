// CSystemClockSetter: sets the PC's clock, which takes UTC.  The viewer
// neither asks for the privilege this may need nor reports a refusal.
#pragma once

#include "BroadcastClock.h"

namespace ttx::display {

class CSystemClockSetter final : public IClockSetter {
 public:
  void SetClock(const UtcDateTime& time) override;
};

}  // namespace ttx::display
