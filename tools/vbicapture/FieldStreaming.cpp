// The streaming loop (see FieldStreaming.h).
#include "FieldStreaming.h"

#include <memory>

namespace ttx::tools {
namespace {

// How long after the previous field one stamped `stamp` is due.
uint32_t FieldGap(uint32_t previous, uint32_t stamp) {
  const auto gap = static_cast<int32_t>(stamp - previous);
  if (gap < 0) return 0;
  return static_cast<uint32_t>(gap) < kMaxFieldGapMs ? static_cast<uint32_t>(gap) : kMaxFieldGapMs;
}

}  // namespace

StreamEnd StreamFields(IVbiFieldSource& source, IPlaybackClock& clock, IFieldTarget& target) {
  const auto field = std::make_unique<VbiField>();
  bool first = true;
  uint32_t due = 0;        // clock reading (ms) at which the field is due
  uint32_t lastStamp = 0;  // stamp of the field before
  for (;;) {
    if (!source.Next(*field)) return StreamEnd::Fault;
    if (first) {
      due = clock.Now();
    } else {
      due += field->newPass ? kVbiFieldPeriodMs : FieldGap(lastStamp, field->stamp);
    }
    first = false;
    lastStamp = field->stamp;
    const auto wait = static_cast<int32_t>(due - clock.Now());
    if (clock.WaitForStop(wait > 0 ? static_cast<uint32_t>(wait) : 0)) return StreamEnd::Stopped;
    if (!target.Deliver(field->lines)) return StreamEnd::Refused;
  }
}

}  // namespace ttx::tools
