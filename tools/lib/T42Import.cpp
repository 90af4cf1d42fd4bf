// Import of .t42 packet archives into dump files.
#include "T42Import.h"

#include <memory>

namespace ttx::tools {
namespace {

// Reads until `size` bytes or the end of the archive; false on a read failure.
bool ReadUpTo(IByteSource& source, uint8_t* data, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    size_t step = 0;
    if (!source.Read(data + *got, size - *got, &step)) return false;
    if (step == 0) break;
    *got += step;
  }
  return true;
}

}  // namespace

bool CheckT42Size(uint64_t size, std::string* error) {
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
  if (options.packetsPerField < 1 || options.packetsPerField > kDumpMaxRows) {
    *error = "packets per field " + std::to_string(options.packetsPerField) + " is out of range 1-" +
             std::to_string(kDumpMaxRows);
    return false;
  }
  if (!writer.WriteHeader()) {
    *error = writer.Fault().message;
    return false;
  }

  const auto frame = std::make_unique<DumpFrame>();
  const size_t fieldBytes = static_cast<size_t>(options.packetsPerField) * kPacketSize;
  uint32_t stamp = options.firstStamp;
  for (;;) {
    size_t got = 0;
    if (!ReadUpTo(archive, &frame->rows[0][0], fieldBytes, &got)) {
      *error = "read error after packet " + std::to_string(result->packets);
      return false;
    }
    if (got % kPacketSize != 0) {
      *error = "the archive ends with a cut packet: " + std::to_string(got % kPacketSize) + " bytes after " +
               std::to_string(result->packets + got / kPacketSize) + " whole packets";
      return false;
    }
    const int rows = static_cast<int>(got / kPacketSize);
    if (rows == 0) break;
    if (!writer.WriteRecord(stamp, rows, frame->rows)) {
      *error = writer.Fault().message;
      return false;
    }
    result->packets += static_cast<uint64_t>(rows);
    ++result->records;
    stamp += kFieldMilliseconds;
    if (got < fieldBytes) break;
  }
  if (result->packets == 0) {
    *error = "the archive holds no packets";
    return false;
  }
  return true;
}

}  // namespace ttx::tools
