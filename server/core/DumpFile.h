// The dump file: a recording of packet frames as the server received them,
// written by the server's recorder and read back by the playback source and
// the tools.  Writer and reader follow the format byte for byte.
//
// Format (all integers little-endian, no padding, no trailer, no index):
//   file header  11 bytes  "QORTTXDUMP" and a zero byte
//   records, back to back until the end of the file, each:
//     marker      7 bytes  "QORTTX" and a zero byte
//     stamp       4 bytes  unsigned: the recorder's millisecond tick count
//     row count   2 bytes  signed: packets in the frame (0 is legal)
//     packets     rows x 42 bytes, in arrival order
// Stamps mean something only as differences between records of one file.
//
// The reader trusts nothing in the file: a row count outside 0-900, a bad
// header or marker, or a record cut short is reported with its byte offset
// and never makes it read or write outside the caller's frame.  A file that
// ends inside a record marker (fewer than 7 bytes left) ends cleanly, as the
// player treats it; a file cut after a whole marker is malformed.
//
// This file also holds the byte source and sink interfaces the reader and
// writer work through, with their stdio and memory implementations, so that
// the server, the player, the tools and the tests share one format code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PacketCoding.h"

namespace ttx {

inline constexpr int kDumpMaxRows = 900;                 // the largest frame any source delivers
inline constexpr char kDumpFileHeader[] = "QORTTXDUMP";  // with its zero byte
inline constexpr char kDumpRecordMarker[] = "QORTTX";    // with its zero byte
inline constexpr int kDumpHeaderSize = sizeof(kDumpFileHeader);
inline constexpr int kDumpMarkerSize = sizeof(kDumpRecordMarker);
inline constexpr int kDumpRecordPrefixSize = kDumpMarkerSize + 4 + 2;  // marker, stamp, row count
static_assert(kDumpHeaderSize == 11 && kDumpMarkerSize == 7 && kDumpRecordPrefixSize == 13);

// The frame buffer a record is read into: room for the largest frame.
// `rows` decays to the packet pointer that TeletextData takes.
struct DumpFrame {
  uint8_t rows[kDumpMaxRows][kPacketSize];
};

// ---- Byte streams ----------------------------------------------------------

// Where the reader gets its bytes.
class IByteSource {
 public:
  virtual ~IByteSource() = default;
  // Reads up to `size` bytes into `data` and sets `*got` to the number read.
  // A short read MAY happen at any point; `*got` = 0 with success means the
  // end of the data.  Returns false on a read failure (`*got` then counts
  // the bytes that arrived before it).
  virtual bool Read(uint8_t* data, size_t size, size_t* got) = 0;
  // Positions the source at its first byte; false when it cannot.
  virtual bool Rewind() = 0;
};

// Reads from `source` until `size` bytes have come or the data ends, and
// sets `*got` to the number read; false only on a read failure (`*got` then
// counts the bytes that arrived before it).
bool ReadFully(IByteSource& source, uint8_t* data, size_t size, size_t* got);

// Whether the next bytes of `source` are the dump file header: how a dump
// is told from other recordings, whatever its name.  Reads them and leaves
// the source after them; false also when they cannot be read.
bool StartsWithDumpHeader(IByteSource& source);

// Where the writer puts its bytes.
class IByteSink {
 public:
  virtual ~IByteSink() = default;
  // Writes all `size` bytes, or returns false (how many went out is then
  // unknown).
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// A stdio stream opened in binary mode; the caller keeps ownership and
// closes it.
class CStdioByteSource final : public IByteSource {
 public:
  explicit CStdioByteSource(std::FILE* file) : m_file(file) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override;
  bool Rewind() override;

 private:
  std::FILE* m_file;
};

class CStdioByteSink final : public IByteSink {
 public:
  explicit CStdioByteSink(std::FILE* file) : m_file(file) {}
  bool Write(const uint8_t* data, size_t size) override;

 private:
  std::FILE* m_file;
};

// Bytes in memory that the caller keeps alive while the source is used.
class CMemoryByteSource final : public IByteSource {
 public:
  CMemoryByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override;
  bool Rewind() override;

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

// Collects everything written in memory.
class CMemoryByteSink final : public IByteSink {
 public:
  bool Write(const uint8_t* data, size_t size) override;
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// ---- Faults ----------------------------------------------------------------

enum class DumpError : uint8_t {
  None,
  EmptyFile,     // not a single byte where the file header belongs
  CutHeader,     // the file ends inside the file header
  BadHeader,     // 11 bytes that are not "QORTTXDUMP" and a zero byte
  BadMarker,     // 7 bytes where a record starts that are not "QORTTX" and a zero byte
  CutStamp,      // the file ends inside a record's time stamp
  CutRowCount,   // ... inside its row count
  CutRows,       // ... inside its packets
  BadRowCount,   // a row count outside 0-kDumpMaxRows (read or asked to write)
  MissingFrame,  // asked to write packets from no frame
  ReadFailed,    // the byte source failed
  WriteFailed,   // the byte sink failed
  RewindFailed,  // the byte source cannot go back to its start
};

// The name of the enumerator, for logs and test output.
const char* DumpErrorName(DumpError error);

// What went wrong and where: `offset` is the byte offset of the file header
// (0) or of the record at fault; `message` says it in words, starting with
// that place ("record at offset 1234: row count -5 is out of range 0-900").
struct DumpFault {
  DumpError error = DumpError::None;
  uint64_t offset = 0;
  std::string message;
};

// ---- Reader ----------------------------------------------------------------

struct DumpRecord {
  uint64_t offset = 0;  // of the record's marker
  uint32_t stamp = 0;
  int rows = 0;  // 0-kDumpMaxRows packets, now in the caller's frame
};

enum class DumpStatus : uint8_t {
  Record,  // a record was read
  End,     // clean end of the file
  Fault,   // malformed or unreadable: see Fault()
};

// Pulls records one at a time, at the caller's pace, into the caller's
// frame; it allocates nothing except to word a fault.  A player that loops
// calls Rewind at End and reads on (a file without records then ends again
// at once).  Not thread-safe; one reader per source.
class CDumpReader {
 public:
  explicit CDumpReader(IByteSource& source) : m_source(source) {}

  // Reads the next record; the first call after construction checks the
  // file header first.  Record: `record` describes it and the first
  // record.rows rows of `frame.rows` hold its packets (later rows are left
  // alone).  End: the file ended exactly after a record, or inside a record
  // marker (TrailingBytes says how many bytes that marker had).  Fault: see
  // Fault(); `frame` MAY have been written, never beyond its end.  After End
  // or Fault every call returns the same until Rewind.
  DumpStatus Next(DumpRecord& record, DumpFrame& frame);

  // Goes back to the start of the source and checks the file header, so the
  // next Next delivers the first record.  false, with Fault() set, when the
  // source cannot rewind or the header is bad.
  bool Rewind();

  const DumpFault& Fault() const { return m_fault; }

  // Bytes of a cut record marker at the end of the file (0-6); meaningful
  // after Next returned End.
  int TrailingBytes() const { return m_trailingBytes; }

 private:
  enum class State : uint8_t { BeforeHeader, InRecords, Ended, Failed };

  bool ReadHeader();
  // ttx::ReadFully from the source, counting the bytes in m_offset.
  bool ReadFully(uint8_t* data, size_t size, size_t* got);
  DumpStatus Fail(DumpError error, uint64_t offset, const std::string& detail);

  IByteSource& m_source;
  State m_state = State::BeforeHeader;
  uint64_t m_offset = 0;  // bytes consumed since the start of the source
  int m_trailingBytes = 0;
  DumpFault m_fault;
};

// ---- Writer ----------------------------------------------------------------

// Appends records to a sink that starts empty.  Not thread-safe; the
// recorder calls it from the packet thread only.
class CDumpWriter {
 public:
  explicit CDumpWriter(IByteSink& sink) : m_sink(sink) {}

  // Writes the file header unless it has been written already.  Call it at
  // once to get a valid (record-less) file even before the first frame.
  bool WriteHeader();

  // Writes one record of `rows` packets from `frame` (which MAY be null when
  // `rows` is 0), preceded by the file header if that is still missing.  A
  // row count outside 0-kDumpMaxRows or a missing frame is refused with a
  // fault and writes nothing.  Once the sink has failed the file is cut, so
  // every later call fails with that same WriteFailed fault.
  bool WriteRecord(uint32_t stamp, int rows, const uint8_t (*frame)[kPacketSize]);

  // Why the last failed call failed.
  const DumpFault& Fault() const { return m_fault; }

  // Bytes written so far.
  uint64_t Offset() const { return m_offset; }

 private:
  bool Put(const uint8_t* data, size_t size);
  bool Refuse(DumpError error, const std::string& detail);

  IByteSink& m_sink;
  bool m_headerWritten = false;
  bool m_sinkFailed = false;
  uint64_t m_offset = 0;        // bytes written so far
  uint64_t m_recordOffset = 0;  // where the record being written starts
  DumpFault m_fault;
};

}  // namespace ttx
