// Which station an archive's packets come from.  A recording MAY hold
// several services back to back (a capture that was retuned, archives
// joined together); nothing in a dump file or .t42 archive says so, but
// every service names itself in its 8/30 format 1 packets: the network
// identification code (bytes 9-10) and the status display (bytes 22-41).
//
// The tracker follows those packets.  A code is believed once it has come in
// kConfirmations consecutive valid packets, so one damaged packet never
// invents a station.  Packets received before any code is believed belong to
// the first station; an archive without 8/30 packets is one station.
//
// Known weakness: a change is seen only when the new service's packets have
// been confirmed, a second or two after the retune, so the last pages of the
// old station's cache MAY hold a few pages of the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PacketCoding.h"

namespace ttx::render {

struct StationIdentity {
  bool identified = false;  // false: no 8/30 code has been confirmed for it
  uint16_t networkId = 0;
  std::string statusDisplay;  // printable ASCII, trailing spaces removed
};

class CStationTracker {
 public:
  static constexpr int kConfirmations = 2;

  // Looks at one packet.  Returns the index (0, 1, ...) of the station the
  // packets belong to from this packet on; it changes only when a new code
  // is confirmed, and a code seen before returns to its earlier index.
  int Take(const uint8_t* packet);

  int Current() const { return m_current; }
  // Every station met so far, by index; never empty.
  const std::vector<StationIdentity>& Stations() const { return m_stations; }

 private:
  int IndexOf(uint16_t networkId, const std::string& statusDisplay);

  std::vector<StationIdentity> m_stations{StationIdentity{}};
  int m_current = 0;
  bool m_candidateValid = false;
  uint16_t m_candidate = 0;  // the code of the last valid 8/30 format 1 packet
  int m_candidateCount = 0;  // consecutive valid packets that carried it
};

}  // namespace ttx::render
