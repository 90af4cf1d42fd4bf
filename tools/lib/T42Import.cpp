// Import of .t42 packet archives into dump files.
#include "T42Import.h"

#include <memory>

namespace ttx::tools {

bool CT42Reader::Next(DumpFrame& frame, int maxPackets, int* rows, std::string* error) {
  *rows = 0;
  size_t got = 0;
  // The packets are read as one block starting at the first row, so maxPackets must not exceed the
  // rows a DumpFrame holds.
  if (!ReadFully(m_archive, &frame.rows[0][0], static_cast<size_t>(maxPackets) * kPacketSize, &got)) {
    *error = "read error after packet " + std::to_string(m_packets);
    return false;
  }
  *rows = static_cast<int>(got / kPacketSize);
  m_packets += static_cast<uint64_t>(*rows);
  if (got % kPacketSize != 0) {
    *error = "the archive ends with a cut packet: " + std::to_string(got % kPacketSize) + " bytes after " +
             std::to_string(m_packets) + " whole packets";
    return false;
  }
  return true;
}

bool CheckT42Size(uint64_t size, std::string* error) {
  // An empty archive is refused here, as ImportT42 would later refuse one with no packets.
  if (size == 0) {
    *error = "the archive is empty";
    return false;
  }
  if (size % kPacketSize != 0) {
    *error = "the archive's size " + std::to_string(size) + " is not a multiple of " + std::to_string(kPacketSize) +
             " (" + std::to_string(size % kPacketSize) + " bytes after the last whole packet)";
    return false;
  }
  return true;
}

bool ImportT42(IByteSource& archive, CDumpWriter& writer, const T42ImportOptions& options, T42ImportResult* result,
               std::string* error) {
  *result = T42ImportResult{};
  // Checked first because Next reads that many packets into a single frame.
  if (options.packetsPerField < 1 || options.packetsPerField > kDumpMaxRows) {
    *error = "packets per field " + std::to_string(options.packetsPerField) + " is out of range 1-" +
             std::to_string(kDumpMaxRows);
    return false;
  }
  if (!writer.WriteHeader()) {
    *error = writer.Fault().message;
    return false;
  }

  // One frame is allocated and reused for every record.
  const auto frame = std::make_unique<DumpFrame>();
  CT42Reader reader(archive);
  uint32_t stamp = options.firstStamp;
  for (;;) {
    int rows = 0;
    if (!reader.Next(*frame, options.packetsPerField, &rows, error)) return false;
    // Zero rows means the archive ended exactly at a field boundary.
    if (rows == 0) break;
    if (!writer.WriteRecord(stamp, rows, frame->rows)) {
      *error = writer.Fault().message;
      return false;
    }
    result->packets += static_cast<uint64_t>(rows);
    ++result->records;
    stamp += kFieldMilliseconds;
    // A short field means the archive has ended, so no further read is attempted.
    if (rows < options.packetsPerField) break;
  }
  if (result->packets == 0) {
    *error = "the archive holds no packets";
    return false;
  }
  return true;
}

}  // namespace ttx::tools
