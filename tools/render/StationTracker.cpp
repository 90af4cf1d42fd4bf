// Which station an archive's packets come from (see StationTracker.h).
#include "StationTracker.h"

namespace ttx::render {
namespace {

constexpr int kServiceMagazine = 0;  // packet 8/30: magazine 8 is value 0
constexpr int kServicePacket = 30;
constexpr int kStatusFirst = 22, kStatusLast = 41;

// Only 8/30 packets of format 1 (designation codes 0 and 1) carry the network code and status
// display read below.
bool IsFormat1ServiceData(const uint8_t* packet) {
  if (!IsAddressValid(packet) || PacketMagazine(packet) != kServiceMagazine ||
      PacketNumber(packet) != kServicePacket) {
    return false;
  }
  return IsServiceFormat1Valid(packet) && DesignationCode(packet) <= 1;
}

// The top bit of each byte is dropped, anything unprintable becomes a space, and trailing spaces
// are cut; an all-space display ends up empty, since npos + 1 is 0.
std::string StatusDisplay(const uint8_t* packet) {
  std::string text;
  for (int i = kStatusFirst; i <= kStatusLast; ++i) {
    const char c = static_cast<char>(packet[i] & 0x7F);
    text += c >= 0x20 && c < 0x7F ? c : ' ';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

int CStationTracker::Take(const uint8_t* packet) {
  if (!IsFormat1ServiceData(packet)) return m_current;
  // The two bytes are taken as they come, byte 9 as the high half.
  const uint16_t code = static_cast<uint16_t>(packet[9] << 8 | packet[10]);
  // Any other valid code restarts the count at 1, so codes alternating A, B, A are never
  // confirmed; packets that are not valid 8/30 format 1 returned above and do not break a run.
  if (m_candidateValid && code == m_candidate) {
    ++m_candidateCount;
  } else {
    m_candidateValid = true;
    m_candidate = code;
    m_candidateCount = 1;
  }
  // Equality rather than >= looks the code up once per run; longer runs of it leave m_current as
  // it is.
  if (m_candidateCount == kConfirmations) m_current = IndexOf(code, StatusDisplay(packet));
  return m_current;
}

// A code met before maps back to its earlier index; the status display is recorded only from the
// packet that confirmed a new code.
int CStationTracker::IndexOf(uint16_t networkId, const std::string& statusDisplay) {
  for (size_t i = 0; i < m_stations.size(); ++i) {
    if (m_stations[i].identified && m_stations[i].networkId == networkId) return static_cast<int>(i);
  }
  // The packets before the first confirmed code were this station's.
  StationIdentity& first = m_stations.front();
  // The first confirmed code takes over index 0 rather than being appended, so the unnamed packets
  // before it join its station.
  if (!first.identified) {
    first = {true, networkId, statusDisplay};
    return 0;
  }
  m_stations.push_back({true, networkId, statusDisplay});
  return static_cast<int>(m_stations.size() - 1);
}

}  // namespace ttx::render
