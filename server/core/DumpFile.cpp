// The dump file's reader and writer, and the byte streams they work through.
//
// Implementation notes: integers are assembled byte by byte, so the code
// does not depend on the host's byte order.  Every read goes through
// ReadFully, which keeps m_offset exact; faults name the record by the
// offset of its marker, which is never 0, so offset 0 always means the file
// header.
#include "DumpFile.h"

#include <cstring>

namespace ttx {
namespace {

// Records start at offset 11 or later, so 0 can only mean the header; PlaceOf(1234) gives "record
// at offset 1234".
std::string PlaceOf(uint64_t offset) {
  return offset == 0 ? std::string("file header") : "record at offset " + std::to_string(offset);
}

// Two upper-case hex digits per byte, separated by spaces: {0x51, 0x0A} gives "51 0A".
std::string HexBytes(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
  }
  return text;
}

std::string RowCountOutOfRange(int rows) {
  return "row count " + std::to_string(rows) + " is out of range 0-" + std::to_string(kDumpMaxRows);
}

}  // namespace

// ---- Byte streams ----------------------------------------------------------

bool ReadFully(IByteSource& source, uint8_t* data, size_t size, size_t* got) {
  *got = 0;
  // Short reads are retried for the rest; a successful read of 0 bytes is the end of the data and
  // leaves *got below size with true returned.
  while (*got < size) {
    size_t step = 0;
    const bool ok = source.Read(data + *got, size - *got, &step);
    *got += step;
    if (!ok) return false;
    if (step == 0) break;
  }
  return true;
}

// Consumes up to 11 bytes whatever the result, so a caller that wants to read the file afterwards
// must rewind it.
bool StartsWithDumpHeader(IByteSource& source) {
  uint8_t head[kDumpHeaderSize] = {};
  size_t got = 0;
  return ReadFully(source, head, sizeof head, &got) && got == sizeof head &&
         std::memcmp(head, kDumpFileHeader, sizeof head) == 0;
}

// A short count from fread is success at end of file; only a set error indicator makes it a
// failure.
bool CStdioByteSource::Read(uint8_t* data, size_t size, size_t* got) {
  *got = std::fread(data, 1, size, m_file);
  return *got == size || std::ferror(m_file) == 0;
}

bool CStdioByteSource::Rewind() {
  // Clears the end-of-file and error indicators, so an earlier error does not make every later
  // short read after the rewind report failure.
  std::clearerr(m_file);
  return std::fseek(m_file, 0, SEEK_SET) == 0;
}

bool CStdioByteSink::Write(const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, m_file) == size; }

bool CMemoryByteSource::Read(uint8_t* data, size_t size, size_t* got) {
  // Cannot underflow: m_position only ever advances by *got, which is at most left.
  const size_t left = m_size - m_position;
  *got = size < left ? size : left;
  // With nothing left *got stays 0 and true is returned, which callers take as the end of the
  // data.
  if (*got != 0) std::memcpy(data, m_data + m_position, *got);
  m_position += *got;
  return true;
}

bool CMemoryByteSource::Rewind() {
  m_position = 0;
  return true;
}

bool CMemoryByteSink::Write(const uint8_t* data, size_t size) {
  m_bytes.insert(m_bytes.end(), data, data + size);
  return true;
}

const char* DumpErrorName(DumpError error) {
  switch (error) {
    case DumpError::None:
      return "None";
    case DumpError::EmptyFile:
      return "EmptyFile";
    case DumpError::CutHeader:
      return "CutHeader";
    case DumpError::BadHeader:
      return "BadHeader";
    case DumpError::BadMarker:
      return "BadMarker";
    case DumpError::CutStamp:
      return "CutStamp";
    case DumpError::CutRowCount:
      return "CutRowCount";
    case DumpError::CutRows:
      return "CutRows";
    case DumpError::BadRowCount:
      return "BadRowCount";
    case DumpError::MissingFrame:
      return "MissingFrame";
    case DumpError::ReadFailed:
      return "ReadFailed";
    case DumpError::WriteFailed:
      return "WriteFailed";
    case DumpError::RewindFailed:
      return "RewindFailed";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// ---- Reader ----------------------------------------------------------------

DumpStatus CDumpReader::Next(DumpRecord& record, DumpFrame& frame) {
  // The header is checked lazily on the first call; Ended and Failed are sticky until Rewind.
  switch (m_state) {
    case State::BeforeHeader:
      if (!ReadHeader()) return DumpStatus::Fault;
      break;
    case State::InRecords:
      break;
    case State::Ended:
      return DumpStatus::End;
    case State::Failed:
      return DumpStatus::Fault;
  }

  // The marker's offset, used to name this record in any fault below.
  const uint64_t at = m_offset;
  uint8_t prefix[kDumpRecordPrefixSize];
  size_t got = 0;
  if (!ReadFully(prefix, kDumpMarkerSize, &got)) return Fail(DumpError::ReadFailed, at, "read error");
  // Fewer than 7 bytes left is a clean end: 3 stray bytes give End with TrailingBytes 3, none at
  // all give End with 0.
  if (got < static_cast<size_t>(kDumpMarkerSize)) {
    m_trailingBytes = static_cast<int>(got);
    m_state = State::Ended;
    return DumpStatus::End;
  }
  if (std::memcmp(prefix, kDumpRecordMarker, kDumpMarkerSize) != 0) {
    return Fail(DumpError::BadMarker, at,
                "marker is " + HexBytes(prefix, kDumpMarkerSize) + ", not \"QORTTX\" and a zero byte");
  }

  // The parts after the marker; a short read inside any of them is a cut record.
  struct Part {
    uint8_t* data;
    size_t size;
    DumpError cut;
    const char* name;
  };
  // Each part is read straight after the previous one into its own place; a short part becomes
  // that part's Cut error.
  const auto readPart = [&](const Part& part) {
    if (!ReadFully(part.data, part.size, &got)) {
      Fail(DumpError::ReadFailed, at, "read error");
      return false;
    }
    if (got < part.size) {
      Fail(part.cut, at,
           std::string("cut inside the ") + part.name + " after " + std::to_string(got) + " of " +
               std::to_string(part.size) + " bytes");
      return false;
    }
    return true;
  };

  // The stamp and row count land in prefix right after the marker, so the fields below read its
  // bytes 7-12.
  if (!readPart({prefix + kDumpMarkerSize, 4, DumpError::CutStamp, "time stamp"})) return DumpStatus::Fault;
  if (!readPart({prefix + kDumpMarkerSize + 4, 2, DumpError::CutRowCount, "row count"})) {
    return DumpStatus::Fault;
  }
  const uint8_t* field = prefix + kDumpMarkerSize;
  // Little-endian: bytes 10 27 00 00 give 0x2710 = 10000.
  const uint32_t stamp = static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
                         static_cast<uint32_t>(field[2]) << 16 | static_cast<uint32_t>(field[3]) << 24;
  // Bytes FB FF give 0xFFFB, read as the signed value -5, which is rejected here, before any
  // packet is read.
  const int rows = static_cast<int16_t>(static_cast<uint16_t>(field[4] | field[5] << 8));
  if (rows < 0 || rows > kDumpMaxRows) return Fail(DumpError::BadRowCount, at, RowCountOutOfRange(rows));

  // With rows at most 900 this is at most 37800 bytes, exactly the size of frame.rows.
  const size_t packetBytes = static_cast<size_t>(rows) * kPacketSize;
  if (!readPart({&frame.rows[0][0], packetBytes, DumpError::CutRows, "packets"})) return DumpStatus::Fault;

  // `record` is filled in only after the whole record has been read.
  record.offset = at;
  record.stamp = stamp;
  record.rows = rows;
  return DumpStatus::Record;
}

// State, offset and fault are reset first so a reader that ended or failed can be reused.
bool CDumpReader::Rewind() {
  m_state = State::BeforeHeader;
  m_offset = 0;
  m_trailingBytes = 0;
  m_fault = DumpFault{};
  if (!m_source.Rewind()) {
    Fail(DumpError::RewindFailed, 0, "cannot go back to the start of the file");
    return false;
  }
  return ReadHeader();
}

bool CDumpReader::ReadHeader() {
  uint8_t header[kDumpHeaderSize];
  size_t got = 0;
  // The order separates a read failure, an empty file, a cut header and a wrong header.
  if (!ReadFully(header, sizeof header, &got)) {
    Fail(DumpError::ReadFailed, 0, "read error");
  } else if (got == 0) {
    Fail(DumpError::EmptyFile, 0, "the file is empty");
  } else if (got < sizeof header) {
    Fail(DumpError::CutHeader, 0,
         "cut short after " + std::to_string(got) + " of " + std::to_string(kDumpHeaderSize) + " bytes");
  } else if (std::memcmp(header, kDumpFileHeader, kDumpHeaderSize) != 0) {
    Fail(DumpError::BadHeader, 0, "is " + HexBytes(header, sizeof header) + ", not \"QORTTXDUMP\" and a zero byte");
  } else {
    m_state = State::InRecords;
    return true;
  }
  return false;
}

bool CDumpReader::ReadFully(uint8_t* data, size_t size, size_t* got) {
  // m_offset counts the bytes that came even when the read fails, so later offsets stay exact.
  const bool ok = ttx::ReadFully(m_source, data, size, got);
  m_offset += *got;
  return ok;
}

DumpStatus CDumpReader::Fail(DumpError error, uint64_t offset, const std::string& detail) {
  m_state = State::Failed;
  // Setting Failed makes every later Next return Fault with this same fault.
  m_fault = DumpFault{error, offset, PlaceOf(offset) + ": " + detail};
  return DumpStatus::Fault;
}

// ---- Writer ----------------------------------------------------------------

bool CDumpWriter::WriteHeader() {
  // Once the sink has failed nothing more is written.
  if (m_sinkFailed) return false;
  if (m_headerWritten) return true;
  if (!Put(reinterpret_cast<const uint8_t*>(kDumpFileHeader), kDumpHeaderSize)) return false;
  m_headerWritten = true;
  return true;
}

bool CDumpWriter::WriteRecord(uint32_t stamp, int rows, const uint8_t (*frame)[kPacketSize]) {
  if (m_sinkFailed) return false;
  // Both refusals come before WriteHeader, so a refused record writes nothing, not even the
  // header.
  if (rows < 0 || rows > kDumpMaxRows) return Refuse(DumpError::BadRowCount, RowCountOutOfRange(rows));
  if (rows > 0 && frame == nullptr) {
    return Refuse(DumpError::MissingFrame, "row count " + std::to_string(rows) + " but no packets");
  }
  if (!WriteHeader()) return false;

  // Taken before the prefix goes out, so a failed Put names the start of this record.
  m_recordOffset = m_offset;
  uint8_t prefix[kDumpRecordPrefixSize];
  std::memcpy(prefix, kDumpRecordMarker, kDumpMarkerSize);
  uint8_t* field = prefix + kDumpMarkerSize;
  for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(stamp >> (8 * i));
  // Within 0-900 the unsigned bits equal the signed 16-bit value the reader decodes.
  const auto count = static_cast<uint16_t>(rows);
  field[4] = static_cast<uint8_t>(count);
  field[5] = static_cast<uint8_t>(count >> 8);
  if (!Put(prefix, sizeof prefix)) return false;
  // A zero-row record is the prefix alone and never touches `frame`, which may then be null.
  return rows == 0 || Put(&frame[0][0], static_cast<size_t>(rows) * kPacketSize);
}

bool CDumpWriter::Put(const uint8_t* data, size_t size) {
  if (!m_sink.Write(data, size)) {
    m_sinkFailed = true;
    // The place is the header or the record this write belongs to.
    const uint64_t at = m_headerWritten ? m_recordOffset : 0;
    m_fault = DumpFault{DumpError::WriteFailed, at, PlaceOf(at) + ": write failed"};
    return false;
  }
  m_offset += size;
  return true;
}

bool CDumpWriter::Refuse(DumpError error, const std::string& detail) {
  // Named after the place the refused record would have had.
  const uint64_t at = m_headerWritten ? m_offset : kDumpHeaderSize;
  m_fault = DumpFault{error, at, PlaceOf(at) + ": " + detail};
  return false;
}

}  // namespace ttx
