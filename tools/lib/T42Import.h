// Import of .t42 packet archives, the common format of teletext recoveries:
// 42-byte packets back to back, no timing, no clock run-in or framing code.
// The importer paces them as a transmission (kDefaultPacketsPerField
// packets per field, one record per field, stamps kFieldMilliseconds apart)
// so that the player replays them at about the speed they were sent.
#pragma once

#include <cstdint>
#include <string>

#include "DumpFile.h"
#include "Pacing.h"

namespace ttx::tools {

struct T42ImportOptions {
  int packetsPerField = kDefaultPacketsPerField;  // 1-kDumpMaxRows
  uint32_t firstStamp = 0;                        // later stamps wrap through 0 like a tick count
};

struct T42ImportResult {
  uint64_t packets = 0;
  uint64_t records = 0;
};

// Reads an archive's packets in order, a field at a time, for the importer
// and for anything else that takes .t42 packets (the page renderer's export).
class CT42Reader {
 public:
  // `archive` MUST outlive the reader.
  explicit CT42Reader(IByteSource& archive) : m_archive(archive) {}

  // Reads up to `maxPackets` (1-kDumpMaxRows) packets into frame.rows and
  // sets `*rows` to their count: fewer only at the end of the archive, 0
  // once it has ended.  false, with `*error` saying why, on a read failure
  // or when the archive ends inside a packet (the whole packets before it
  // are then in the frame, counted in `*rows`).
  bool Next(DumpFrame& frame, int maxPackets, int* rows, std::string* error);

  // Packets read so far.
  uint64_t Packets() const { return m_packets; }

 private:
  IByteSource& m_archive;
  uint64_t m_packets = 0;
};

// Copies every packet of `archive`, in order and unchanged, into records of
// options.packetsPerField packets (the last record MAY be shorter) written
// through `writer`, file header first.  false, with `*error` saying why,
// when the options are out of range (nothing is written then), the archive
// holds no packet, it ends inside a packet (its size is not a multiple of
// 42; the records before that packet have been written), or reading or
// writing fails.
bool ImportT42(IByteSource& archive, CDumpWriter& writer, const T42ImportOptions& options, T42ImportResult* result,
               std::string* error);

// The check a caller makes before creating any output: an archive's size
// must be a non-zero multiple of 42.  false with `*error` otherwise.
bool CheckT42Size(uint64_t size, std::string* error);

}  // namespace ttx::tools
