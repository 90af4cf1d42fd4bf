// One station's cache and its service-data rows.
#include "ChannelCache.h"

#include <cstring>

#include "PageRecord.h"

namespace ttx {
namespace {

// Subtracted from a packet number to index the first dimension of the row array: packet 30 is
// index 0, packet 31 index 1.
constexpr int kFirstServicePacket = 30;
constexpr int kLastServicePacket = 31;
constexpr int kDesignationCodes = 16;

}  // namespace

bool IsServiceDataAcceptable(int magazine, int packetNumber, int designationCode,
                             const uint8_t* packet) {
  // Any other magazine value or packet 31 is stored unchecked.
  if (magazine != 0 || packetNumber != 30) return true;
  // Designation codes 0-1 take the format-1 test and 2-3 the format-2 test; codes 4-15 of 8/30
  // pass unchecked.
  if (designationCode <= 1) return IsServiceFormat1Valid(packet);
  if (designationCode <= 3) return IsServiceFormat2Valid(packet);
  return true;
}

void CChannelCache::StoreServiceData(int packetNumber, int magazine, int designationCode,
                                     const uint8_t* packet) {
  // No range check: an address outside 30-31, 0-7, 0-15 would index outside m_serviceData, so
  // callers must check it first.
  std::memcpy(m_serviceData[packetNumber - kFirstServicePacket][magazine][designationCode], packet,
              kPacketSize);
}

bool CChannelCache::GetServiceData(int packetNumber, int magazine, int designationCode,
                                   uint8_t* row) const {
  if (packetNumber < kFirstServicePacket || packetNumber > kLastServicePacket || magazine < 0 ||
      magazine >= kMagazines || designationCode < 0 || designationCode >= kDesignationCodes) {
    return false;
  }
  const uint8_t* stored = m_serviceData[packetNumber - kFirstServicePacket][magazine][designationCode];
  // A row that IsRowEmpty reports empty counts as not yet received.
  if (IsRowEmpty(stored)) return false;
  std::memcpy(row, stored, kPacketSize);
  return true;
}

}  // namespace ttx
