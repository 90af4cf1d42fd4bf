// What a dump file holds, in the terms a person checking a recording asks
// about: how many records and packets, over how long, which pages of which
// magazines, how many time-filling headers and service-data packets.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "DumpFile.h"

namespace ttx::tools {

struct DumpSummary {
  uint64_t records = 0;
  uint64_t packets = 0;
  uint32_t firstStamp = 0;
  uint32_t lastStamp = 0;
  uint64_t headers = 0;                   // valid page headers, time filling included
  uint64_t fillerHeaders = 0;             // of which page 0xFF
  uint64_t serviceDataPackets = 0;        // 8/30
  uint64_t badAddresses = 0;              // address bytes beyond correction
  std::array<std::bitset<256>, 8> pages;  // page numbers with a valid header, by magazine value 0-7

  // Counts one record read from a dump (its packets are in `frame`).
  void Add(const DumpRecord& record, const DumpFrame& frame);

  // Milliseconds from the first record's stamp to the last one's; stamps
  // wrap like a tick count, so the difference is taken unsigned.
  uint32_t SpanMilliseconds() const { return lastStamp - firstStamp; }
};

// One line on a packet: "magazine 1 row 0 page 100 subcode 0001",
// "magazine 8 row 30 designation 0", or "address beyond correction".
// Magazines are shown 1-8.
std::string DescribePacket(const uint8_t* packet);

}  // namespace ttx::tools
