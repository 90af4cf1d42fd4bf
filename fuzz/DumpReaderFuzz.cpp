// Fuzzes the dump-file reader with arbitrary files: it must end every file in
// a record, a clean end or a fault, never touching memory outside its frame.
// Records it accepts are written back and must read back identically.
#include "DumpFile.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  ttx::CMemoryByteSource source(data, size);
  ttx::CDumpReader reader(source);
  auto frame = std::make_unique<ttx::DumpFrame>();

  ttx::CMemoryByteSink copy;
  ttx::CDumpWriter writer(copy);
  Require(writer.WriteHeader(), "header written");
  ttx::DumpRecord record;
  ttx::DumpStatus status;
  int records = 0;
  while ((status = reader.Next(record, *frame)) == ttx::DumpStatus::Record) {
    Require(record.rows >= 0 && record.rows <= ttx::kDumpMaxRows, "row count in range");
    Require(writer.WriteRecord(record.stamp, record.rows, frame->rows), "record written");
    ++records;
  }
  if (status == ttx::DumpStatus::Fault) {
    Require(reader.Fault().error != ttx::DumpError::None, "fault named");
    Require(!reader.Fault().message.empty(), "fault described");
    return 0;
  }

  // Clean end: the copy holds the same records, byte for byte.
  const std::vector<uint8_t>& bytes = copy.Bytes();
  Require(bytes.size() + reader.TrailingBytes() == size, "copy has the input's length");
  Require(std::memcmp(bytes.data(), data, bytes.size()) == 0, "copy equals the input");
  ttx::CMemoryByteSource again(bytes.data(), bytes.size());
  ttx::CDumpReader rereader(again);
  int reread = 0;
  while (rereader.Next(record, *frame) == ttx::DumpStatus::Record) ++reread;
  Require(reread == records, "copy reads back whole");
  return 0;
}
