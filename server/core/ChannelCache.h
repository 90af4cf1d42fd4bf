// One station's cache: its eight magazines and the station's service data,
// the latest packet 30 and 31 of each magazine and designation code.
#pragma once

#include <array>
#include <cstdint>

#include "MagazineCache.h"
#include "PacketCoding.h"

namespace ttx {

inline constexpr int kMagazines = 8;

// Whether a packet 30 or 31 is fit to be stored.  Only 8/30 (magazine value
// 0) carries broadcast service data with a defined coding: designation codes
// 0-1 (format 1) and 2-3 (format 2) must pass their validity tests.  Every
// other packet 30 or 31 is taken whatever its content.
bool IsServiceDataAcceptable(int magazine, int packetNumber, int designationCode,
                             const uint8_t* packet);

class CChannelCache {
 public:
  // `magazine` MUST be 0-7.
  CMagazineCache& Magazine(int magazine) { return m_magazines[magazine]; }
  const CMagazineCache& Magazine(int magazine) const { return m_magazines[magazine]; }

  // Replaces the row of (packet number 30-31, magazine 0-7, designation code
  // 0-15), which the caller MUST pass in range, with the 42-byte `packet`.
  void StoreServiceData(int packetNumber, int magazine, int designationCode, const uint8_t* packet);

  // Copies the row of (packet number, magazine, designation code) to `row`
  // (42 bytes) when it has been received.  false, `row` untouched, when it
  // has not or when the address is outside 30-31, 0-7, 0-15.
  bool GetServiceData(int packetNumber, int magazine, int designationCode, uint8_t* row) const;

  // ---- Cache files (CacheFile.h) ----
  // Every service-data row, by (packet number - 30, magazine, designation
  // code): the block a cache file stores after the magazines.
  using ServiceDataBlock = uint8_t[2][kMagazines][16][kPacketSize];
  const ServiceDataBlock& AllServiceData() const { return m_serviceData; }
  ServiceDataBlock& AllServiceData() { return m_serviceData; }

 private:
  using ServiceRow = uint8_t[kPacketSize];
  std::array<CMagazineCache, kMagazines> m_magazines;
  ServiceRow m_serviceData[2][kMagazines][16] = {};  // by (packet - 30, magazine, code)
};

}  // namespace ttx
