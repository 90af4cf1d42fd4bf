// Dump files for tests, assembled field by field, independently of the
// product's writer, so that well-formed, malformed and cut files are all
// easy to state.  Shared by the dump format tests, the playback tests and
// the packet source tests under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PacketCoding.h"

namespace ttxtest {

using DumpBytes = std::vector<uint8_t>;

// A packet whose bytes say which record and row it is, so a packet read
// into the wrong place or from the wrong offset cannot pass for another.
inline DumpBytes DumpPacketBytes(uint32_t record, int row) {
  DumpBytes packet(ttx::kPacketSize);
  for (int i = 0; i < ttx::kPacketSize; ++i)
    packet[static_cast<size_t>(i)] = static_cast<uint8_t>(record * 31 + row * 7 + i);
  return packet;
}

// The packets of a record built by DumpFileBytes::Record(seed, rows), back
// to back: the frame it delivers.
inline DumpBytes DumpFrameBytes(uint32_t seed, int rows) {
  DumpBytes frame;
  for (int row = 0; row < rows; ++row) {
    const DumpBytes packet = DumpPacketBytes(seed, row);
    frame.insert(frame.end(), packet.begin(), packet.end());
  }
  return frame;
}

class DumpFileBytes {
 public:
  DumpFileBytes& Header() { return Raw("QORTTXDUMP", 11); }
  DumpFileBytes& Marker() { return Raw("QORTTX", 7); }
  DumpFileBytes& Stamp(uint32_t stamp) { return Le(stamp, 4); }
  DumpFileBytes& RowCount(int16_t rows) { return Le(static_cast<uint16_t>(rows), 2); }
  DumpFileBytes& Packets(uint32_t record, int rows) {
    for (int row = 0; row < rows; ++row) Append(DumpPacketBytes(record, row));
    return *this;
  }
  // A whole record whose stamp is also the seed of its packets.
  DumpFileBytes& Record(uint32_t stamp, int16_t rows) { return Marker().Stamp(stamp).RowCount(rows).Packets(stamp, rows); }
  // A whole record whose packets are seeded by `seed` rather than its stamp.
  DumpFileBytes& SeededRecord(uint32_t stamp, int16_t rows, uint32_t seed) {
    return Marker().Stamp(stamp).RowCount(rows).Packets(seed, rows);
  }
  DumpFileBytes& Raw(const char* text, size_t size) {
    // Byte by byte: GCC 12 warns wrongly about a ranged insert here.
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(text[i]));
    return *this;
  }
  DumpFileBytes& Append(const DumpBytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

  DumpBytes bytes;

 private:
  DumpFileBytes& Le(uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
};

}  // namespace ttxtest
