// The broadcast clock: the date and time of packet 8/30 format 1 and the
// one-shot request to set the PC's clock from it.  Portable; the page
// window fetches the packet and owns the clock setter that reaches the
// system.
#pragma once

#include <cstdint>
#include <optional>

#include "PacketCoding.h"

namespace ttx {

struct UtcDateTime {
  int64_t year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59

  bool operator==(const UtcDateTime&) const = default;
};

// The UTC date and time of a packet 8/30 format 1 row: the Modified Julian
// Date in bytes 12-14 (five digits, the first in byte 12's low half) and
// hours, minutes and seconds in bytes 15-17 (tens in the high half), every
// digit transmitted plus 1.  Nothing when a digit is outside 0-9 or a
// field outside its range: a damaged packet MUST NOT set the clock.
std::optional<UtcDateTime> DecodeBroadcastTime(const uint8_t (&row)[kPacketSize]);

// Sets the PC's clock.  The viewer's setter reaches the system; tests give
// one that records.
class IClockSetter {
 public:
  virtual void SetClock(const UtcDateTime& time) = 0;

 protected:
  ~IClockSetter() = default;
};

// The request to set the clock from the next packet, and whether a packet
// has been seen on this station (the command that requests it is offered
// only then).  A request is satisfied once: a further setting needs a new
// request.
class ClockSynchronisation {
 public:
  void Request() { m_pending = true; }
  bool Pending() const { return m_pending; }
  bool ServiceDataReceived() const { return m_serviceDataReceived; }

  // The station's cache was reloaded: wait for its packet again.
  void OnStationReload() { m_serviceDataReceived = false; }

  // The packet arrived; `row` is null when the server could not give it.
  // While a request is pending, a row that decodes sets the clock through
  // `setter` and ends the request; true then.  A row that does not decode
  // leaves the request for the next packet.
  bool OnServiceData(const uint8_t (*row)[kPacketSize], IClockSetter& setter);

 private:
  bool m_pending = false;
  bool m_serviceDataReceived = false;
};

}  // namespace ttx
