// The dump file's writer and reader: the bytes the writer produces, records
// coming back exactly, and every way a file can be malformed or cut, each
// reported with its kind, offset and words, without a byte read or written
// outside the caller's frame.  Files under test are built byte by byte here,
// independently of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "DumpFileBytes.h"
#include "TestPaths.h"

namespace ttx {

// Lets gtest print the enum's name, rather than its raw value, in failure messages; it sits in
// namespace ttx so that argument-dependent lookup finds it.
void PrintTo(DumpError error, std::ostream* os) { *os << DumpErrorName(error); }
void PrintTo(DumpStatus status, std::ostream* os) {
  *os << (status == DumpStatus::Record ? "Record" : status == DumpStatus::End ? "End" : "Fault");
}

namespace {

using Bytes = ttxtest::DumpBytes;
using FileBytes = ttxtest::DumpFileBytes;
using ttxtest::DumpPacketBytes;

Bytes PacketBytes(uint32_t record, int row) { return DumpPacketBytes(record, row); }

// A frame with guard bytes behind it and a poison inside it, so that "left
// alone" and "nothing written past the end" are both checkable.
struct GuardedFrame {
  DumpFrame frame;
  // Lies right after the frame, so a write running past the frame's end lands here first and
  // changes a guard byte.
  uint8_t guard[64];
};
// Poison and guard differ so that a stray frame byte and a stray guard byte cannot be mistaken for
// each other.
constexpr uint8_t kPoison = 0xA5;
constexpr uint8_t kGuard = 0x5A;

// On the heap, since a frame holds up to 900 rows; every frame byte starts as poison and every
// guard byte as guard.
std::unique_ptr<GuardedFrame> NewFrame() {
  auto frame = std::make_unique<GuardedFrame>();
  std::memset(&frame->frame, kPoison, sizeof frame->frame);
  std::memset(frame->guard, kGuard, sizeof frame->guard);
  return frame;
}

bool GuardIntact(const GuardedFrame& frame) {
  for (uint8_t b : frame.guard) {
    if (b != kGuard) return false;
  }
  return true;
}

// Gives at most `chunk` bytes per read, as a pipe or a slow stream may.
class CChunkedSource : public IByteSource {
 public:
  CChunkedSource(const Bytes& bytes, size_t chunk) : m_inner(bytes.data(), bytes.size()), m_chunk(chunk) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override {
    // Each request is capped at the chunk, so the reader must loop on short reads to fill a
    // marker, stamp, row count or packet run.
    return m_inner.Read(data, size < m_chunk ? size : m_chunk, got);
  }
  bool Rewind() override { return m_inner.Rewind(); }

 private:
  CMemoryByteSource m_inner;
  size_t m_chunk;
};

// Fails once `failAt` bytes have been delivered (ends cleanly if the
// bytes run out first); cannot rewind.
class CFailingSource : public IByteSource {
 public:
  CFailingSource(const Bytes& bytes, size_t failAt) : m_bytes(bytes), m_failAt(failAt) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override {
    // The end is whichever comes first, the failure point or the data. With failAt 7 and a request
    // for 11 bytes, 7 are copied and the call returns false, so the last bytes arrive together
    // with the failure; with failAt past the data, a read at the end gets 0 bytes and still
    // returns true, a clean end.
    const size_t left = std::min(m_failAt, m_bytes.size()) - m_position;
    *got = std::min(size, left);
    if (*got != 0) std::memcpy(data, m_bytes.data() + m_position, *got);
    m_position += *got;
    return m_position < m_failAt;
  }
  bool Rewind() override { return false; }

 private:
  // Held by reference: the bytes must outlive the source.
  const Bytes& m_bytes;
  size_t m_failAt;
  size_t m_position = 0;
};

// Accepts `capacity` bytes, then fails.
class CFailingSink : public IByteSink {
 public:
  explicit CFailingSink(size_t capacity) : m_capacity(capacity) {}
  bool Write(const uint8_t* data, size_t size) override {
    // All or nothing: a write that would cross the capacity adds no bytes at all, so the sink
    // holds exactly what was accepted before the failure.
    if (bytes.size() + size > m_capacity) return false;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  Bytes bytes;

 private:
  size_t m_capacity;
};

struct ReadRecord {
  DumpRecord record;
  Bytes packets;
};

struct Outcome {
  std::vector<ReadRecord> records;
  // Record until the reader says otherwise; `trailing` is the reader's count of bytes of a cut
  // marker left at the end of the file.
  DumpStatus last = DumpStatus::Record;
  DumpFault fault;
  int trailing = 0;
};

// Reads to the end or the first fault, checking on every step that rows
// past the record were left alone and nothing was written past the frame.
Outcome ReadAll(CDumpReader& reader) {
  Outcome outcome;
  auto frame = NewFrame();
  for (;;) {
    // Poisoned again before each record, so a row found written must have been written by this
    // call and not by an earlier record.
    std::memset(&frame->frame, kPoison, sizeof frame->frame);
    DumpRecord record;
    outcome.last = reader.Next(record, frame->frame);
    EXPECT_TRUE(GuardIntact(*frame)) << "bytes written past the frame";
    if (outcome.last != DumpStatus::Record) break;
    const uint8_t* first = &frame->frame.rows[0][0];
    // Only rows × packet size bytes may change; for example, 2 rows of 42 bytes leave every byte
    // from 84 on as poison.
    const size_t used = static_cast<size_t>(record.rows) * kPacketSize;
    for (size_t i = used; i < sizeof frame->frame; ++i) {
      if (first[i] != kPoison) {
        ADD_FAILURE() << "frame byte " << i << " beyond " << record.rows << " rows was written";
        break;
      }
    }
    // Only the used bytes are copied, so the packets can be compared against the builder's bytes.
    outcome.records.push_back({record, Bytes(first, first + used)});
  }
  // Fault and trailing count are taken after the last Next, once the reader has reached its final
  // state.
  outcome.fault = reader.Fault();
  outcome.trailing = reader.TrailingBytes();
  return outcome;
}

Outcome ReadAll(const Bytes& bytes) {
  // Source and reader live only for this call; the outcome keeps copies of everything it needs.
  CMemoryByteSource source(bytes.data(), bytes.size());
  CDumpReader reader(source);
  return ReadAll(reader);
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- Writer ----------------------------------------------------------------------

TEST(DumpWriter, WritesTheFormatByteForByte) {
  // Two distinct packets, so a swapped or repeated row would show in the expected bytes.
  const Bytes p0 = PacketBytes(1, 0), p1 = PacketBytes(1, 1);
  uint8_t frame[2][kPacketSize];
  std::memcpy(frame[0], p0.data(), kPacketSize);
  std::memcpy(frame[1], p1.data(), kPacketSize);

  CMemoryByteSink sink;
  CDumpWriter writer(sink);
  ASSERT_TRUE(writer.WriteHeader());
  // The second call must succeed and write nothing, which the byte comparison below checks.
  ASSERT_TRUE(writer.WriteHeader()) << "a second call must not write a second header";
  // The stamp is written little-endian, 01 02 03 04, and the row count 2 as 02 00; a record of
  // zero rows may pass a null frame.
  ASSERT_TRUE(writer.WriteRecord(0x04030201, 2, frame));
  ASSERT_TRUE(writer.WriteRecord(0xFFFFFFFF, 0, nullptr));

  const Bytes expected = Concat({{'Q', 'O', 'R', 'T', 'T', 'X', 'D', 'U', 'M', 'P', 0},
                                 {'Q', 'O', 'R', 'T', 'T', 'X', 0, 0x01, 0x02, 0x03, 0x04, 0x02, 0x00},
                                 p0,
                                 p1,
                                 {'Q', 'O', 'R', 'T', 'T', 'X', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}});
  EXPECT_EQ(sink.Bytes(), expected);
  // The writer's offset is the number of bytes it has written: 11 + 13 + 84 + 13.
  EXPECT_EQ(writer.Offset(), expected.size());
}

TEST(DumpWriter, WritesTheHeaderBeforeAFirstRecordOnItsOwn) {
  CMemoryByteSink sink;
  CDumpWriter writer(sink);
  // No WriteHeader call here: the first record brings the header out in front of itself.
  ASSERT_TRUE(writer.WriteRecord(7, 0, nullptr));
  EXPECT_EQ(sink.Bytes(), FileBytes().Header().Record(7, 0).bytes);
}

// Offset 11 is where the refused record would have started behind the header, even though nothing
// is written. An empty sink shows that the checks run before the header goes out, and 70000 is
// reported as given, not cut to 16 bits.
TEST(DumpWriter, RefusesRowCountsOutOfRangeAndMissingFramesWritingNothing) {
  const struct {
    const char* name;
    int rows;
    bool withFrame;
    DumpError error;
    const char* message;
  } kCases[] = {
      {"negative", -1, true, DumpError::BadRowCount, "record at offset 11: row count -1 is out of range 0-900"},
      {"one too many", 901, true, DumpError::BadRowCount, "record at offset 11: row count 901 is out of range 0-900"},
      {"beyond 16 bits", 70000, true, DumpError::BadRowCount,
       "record at offset 11: row count 70000 is out of range 0-900"},
      {"no frame", 3, false, DumpError::MissingFrame, "record at offset 11: row count 3 but no packets"},
  };
  auto frame = NewFrame();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CMemoryByteSink sink;
    CDumpWriter writer(sink);
    EXPECT_FALSE(writer.WriteRecord(1, c.rows, c.withFrame ? frame->frame.rows : nullptr));
    EXPECT_EQ(writer.Fault().error, c.error);
    EXPECT_EQ(writer.Fault().offset, 11u);
    EXPECT_EQ(writer.Fault().message, c.message);
    EXPECT_TRUE(sink.Bytes().empty()) << "got " << sink.Bytes().size() << " bytes";
    // A refused record leaves the file usable.
    EXPECT_TRUE(writer.WriteRecord(2, 0, nullptr));
    EXPECT_EQ(sink.Bytes(), FileBytes().Header().Record(2, 0).bytes);
  }
}

// A capacity of 5 fails inside the 11-byte header; 16 leaves room for only 5 bytes of the first
// 13-byte record; 47 lets the header (11), the first record (13) and the second's prefix (13)
// through, then stops its 42-byte packet. Each fault names the start of its record, for example 24
// = 11 + 13.
TEST(DumpWriter, ASinkFailureCutsTheFileAndFailsEveryLaterCall) {
  auto frame = NewFrame();
  const struct {
    const char* name;
    size_t capacity;
    uint64_t offset;
    const char* message;
  } kCases[] = {
      {"in the header", 5, 0, "file header: write failed"},
      {"in the first record", 11 + 5, 11, "record at offset 11: write failed"},
      {"in the packets of the second record", 11 + 13 + 13 + 10, 24, "record at offset 24: write failed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CFailingSink sink(c.capacity);
    CDumpWriter writer(sink);
    bool ok = writer.WriteRecord(1, 0, nullptr);
    if (ok) ok = writer.WriteRecord(2, 1, frame->frame.rows);
    ASSERT_FALSE(ok);
    EXPECT_EQ(writer.Fault().error, DumpError::WriteFailed);
    EXPECT_EQ(writer.Fault().offset, c.offset);
    EXPECT_EQ(writer.Fault().message, c.message);
    const size_t written = sink.bytes.size();
    // After a failure every call fails without writing, and the message stays that of the first
    // failure.
    EXPECT_FALSE(writer.WriteHeader());
    EXPECT_FALSE(writer.WriteRecord(3, 0, nullptr));
    EXPECT_EQ(writer.Fault().message, c.message) << "the first failure stays the reason";
    EXPECT_EQ(sink.bytes.size(), written);
  }
}

// ---- Reader ----------------------------------------------------------------------

TEST(DumpReader, ReadsWhatTheWriterWroteAndRewinds) {
  // Boundary row counts, and stamps that wrap through zero.
  const struct {
    uint32_t stamp;
    int rows;
  } kRecords[] = {{0xFFFFFFF0, 1}, {0x00000004, 0}, {0x00000018, 20}, {0x7FFFFFFF, 899}, {0x80000000, 900}};
  auto source = NewFrame();
  CMemoryByteSink sink;
  CDumpWriter writer(sink);
  for (const auto& r : kRecords) {
    for (int row = 0; row < r.rows; ++row) {
      const Bytes packet = PacketBytes(r.stamp, row);
      // One frame is reused for every record; rows past this record's count keep older data, but
      // only `rows` of them are written.
      std::memcpy(source->frame.rows[row], packet.data(), kPacketSize);
    }
    ASSERT_TRUE(writer.WriteRecord(r.stamp, r.rows, source->frame.rows));
  }

  CMemoryByteSource bytes(sink.Bytes().data(), sink.Bytes().size());
  CDumpReader reader(bytes);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first pass" : "after Rewind");
    const Outcome outcome = ReadAll(reader);
    ASSERT_EQ(outcome.records.size(), std::size(kRecords));
    // Records follow one another directly: each starts at the previous start plus the 13-byte
    // prefix plus rows × packet size.
    uint64_t offset = kDumpHeaderSize;
    for (size_t i = 0; i < std::size(kRecords); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const ReadRecord& got = outcome.records[i];
      EXPECT_EQ(got.record.offset, offset);
      EXPECT_EQ(got.record.stamp, kRecords[i].stamp);
      EXPECT_EQ(got.record.rows, kRecords[i].rows);
      EXPECT_EQ(got.packets, FileBytes().Packets(kRecords[i].stamp, kRecords[i].rows).bytes);
      offset += kDumpRecordPrefixSize + static_cast<uint64_t>(kRecords[i].rows) * kPacketSize;
    }
    EXPECT_EQ(outcome.last, DumpStatus::End);
    EXPECT_EQ(outcome.trailing, 0);
    EXPECT_EQ(outcome.fault.error, DumpError::None);
    DumpRecord record;
    // After the end, Next must keep returning End until Rewind; the second pass then checks that
    // Rewind gives back the same records.
    EXPECT_EQ(reader.Next(record, source->frame), DumpStatus::End) << "End must stay until Rewind";
    ASSERT_TRUE(reader.Rewind());
  }
}

struct MalformedCase {
  const char* name;
  Bytes bytes;
  // Counts only records that came back whole, not the cut or faulty one.
  size_t records;  // whole records before the end or the fault
  DumpStatus last;
  DumpError error;
  uint64_t offset;
  std::string message;
  int trailing = 0;
};

std::vector<MalformedCase> MalformedCases() {
  // Header (11) plus a 13-byte prefix and one 42-byte packet puts the next record at offset 66.
  // Below, an empty file is EmptyFile and not CutHeader; fewer bytes than a whole marker at the
  // end, even garbage ones, are a clean End with those bytes as trailing, while a whole wrong
  // marker is BadMarker. The row count is read as signed 16 bits, so -5, -32768 and 32767 are
  // reported as such, and 901 is refused even with 901 packets behind it. CutRows needs 3 × 42 =
  // 126 bytes: two packets and two bytes give 86.
  const FileBytes good = FileBytes().Header().Record(5, 1);  // second record at offset 66
  return {
      {"Empty", {}, 0, DumpStatus::Fault, DumpError::EmptyFile, 0, "file header: the file is empty"},
      {"CutHeader", FileBytes().Raw("QORTT", 5).bytes, 0, DumpStatus::Fault, DumpError::CutHeader, 0,
       "file header: cut short after 5 of 11 bytes"},
      {"HeaderWithoutZero", FileBytes().Raw("QORTTXDUMP", 10).bytes, 0, DumpStatus::Fault, DumpError::CutHeader, 0,
       "file header: cut short after 10 of 11 bytes"},
      {"BadHeader", FileBytes().Raw("QORTTXDUMQ", 11).Record(1, 0).bytes, 0, DumpStatus::Fault, DumpError::BadHeader,
       0, "file header: is 51 4F 52 54 54 58 44 55 4D 51 00, not \"QORTTXDUMP\" and a zero byte"},
      {"HeaderNotEndingInZero", FileBytes().Raw("QORTTXDUMPX", 11).bytes, 0, DumpStatus::Fault, DumpError::BadHeader,
       0, "file header: is 51 4F 52 54 54 58 44 55 4D 50 58, not \"QORTTXDUMP\" and a zero byte"},
      {"HeaderOnly", FileBytes().Header().bytes, 0, DumpStatus::End, DumpError::None, 0, ""},
      {"CutMarkerAfterHeader", FileBytes().Header().Raw("Q", 1).bytes, 0, DumpStatus::End, DumpError::None, 0, "", 1},
      {"CutMarker", FileBytes(good).Raw("QORTTX", 6).bytes, 1, DumpStatus::End, DumpError::None, 0, "", 6},
      {"CutGarbageMarker", FileBytes(good).Raw("\xFF\xFF\xFF", 3).bytes, 1, DumpStatus::End, DumpError::None, 0, "",
       3},
      {"GarbageMarker", FileBytes(good).Raw("\x00\x01\x02\x03\x04\x05\x06", 7).Record(6, 0).bytes, 1,
       DumpStatus::Fault, DumpError::BadMarker, 66,
       "record at offset 66: marker is 00 01 02 03 04 05 06, not \"QORTTX\" and a zero byte"},
      {"LowerCaseMarker", FileBytes(good).Raw("qorttx", 7).Stamp(6).RowCount(0).bytes, 1, DumpStatus::Fault,
       DumpError::BadMarker, 66,
       "record at offset 66: marker is 71 6F 72 74 74 78 00, not \"QORTTX\" and a zero byte"},
      {"CutStamp", FileBytes().Header().Marker().Raw("\x01\x02", 2).bytes, 0, DumpStatus::Fault, DumpError::CutStamp,
       11, "record at offset 11: cut inside the time stamp after 2 of 4 bytes"},
      {"CutAfterMarker", FileBytes(good).Marker().bytes, 1, DumpStatus::Fault, DumpError::CutStamp, 66,
       "record at offset 66: cut inside the time stamp after 0 of 4 bytes"},
      {"CutRowCount", FileBytes().Header().Marker().Stamp(9).Raw("\x01", 1).bytes, 0, DumpStatus::Fault,
       DumpError::CutRowCount, 11, "record at offset 11: cut inside the row count after 1 of 2 bytes"},
      {"CutRows", FileBytes().Header().Marker().Stamp(9).RowCount(3).Packets(9, 2).Raw("\x20\x20", 2).bytes, 0,
       DumpStatus::Fault, DumpError::CutRows, 11,
       "record at offset 11: cut inside the packets after 86 of 126 bytes"},
      {"NoRowsAfterRowCount", FileBytes(good).Marker().Stamp(9).RowCount(3).bytes, 1, DumpStatus::Fault,
       DumpError::CutRows, 66, "record at offset 66: cut inside the packets after 0 of 126 bytes"},
      {"NegativeRowCount", FileBytes().Header().Marker().Stamp(9).RowCount(-5).Packets(9, 5).bytes, 0,
       DumpStatus::Fault, DumpError::BadRowCount, 11, "record at offset 11: row count -5 is out of range 0-900"},
      {"SmallestRowCount", FileBytes(good).Marker().Stamp(9).RowCount(-32768).bytes, 1, DumpStatus::Fault,
       DumpError::BadRowCount, 66, "record at offset 66: row count -32768 is out of range 0-900"},
      {"RowCount901", FileBytes(good).Marker().Stamp(9).RowCount(901).Packets(9, 901).bytes, 1, DumpStatus::Fault,
       DumpError::BadRowCount, 66, "record at offset 66: row count 901 is out of range 0-900"},
      {"LargestRowCount", FileBytes(good).Marker().Stamp(9).RowCount(32767).bytes, 1, DumpStatus::Fault,
       DumpError::BadRowCount, 66, "record at offset 66: row count 32767 is out of range 0-900"},
  };
}

class DumpReaderMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(DumpReaderMalformed, ReportsKindOffsetAndWords) {
  const MalformedCase& c = GetParam();
  CMemoryByteSource source(c.bytes.data(), c.bytes.size());
  CDumpReader reader(source);
  const Outcome outcome = ReadAll(reader);
  EXPECT_EQ(outcome.records.size(), c.records);
  EXPECT_EQ(outcome.last, c.last);
  EXPECT_EQ(outcome.fault.error, c.error);
  EXPECT_EQ(outcome.fault.offset, c.offset);
  EXPECT_EQ(outcome.fault.message, c.message);
  EXPECT_EQ(outcome.trailing, c.trailing);

  auto frame = NewFrame();
  DumpRecord record;
  // The reader's last status and message must repeat on any further Next.
  EXPECT_EQ(reader.Next(record, frame->frame), c.last) << "the outcome must stay until Rewind";
  EXPECT_EQ(reader.Fault().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Files, DumpReaderMalformed, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& param) { return param.param.name; });

// A valid file of three records cut at every length: whole records come
// back, a cut inside a marker is a clean end, any later cut is a fault of
// the record it is in, named by that record's offset.
TEST(DumpReader, CutAnywhereEndsCleanlyOrNamesTheCutRecord) {
  const Bytes file = FileBytes().Header().Record(1, 2).Record(2, 0).Record(3, 3).bytes;
  // Record ends 108 (11 + 13 + 2 × 42), 121 (one empty record) and 260 (13 + 3 × 42); the last is
  // the file's size.
  const std::vector<uint64_t> recordEnds = {kDumpHeaderSize + 13 + 84, kDumpHeaderSize + 13 + 84 + 13,
                                            kDumpHeaderSize + 13 + 84 + 13 + 13 + 126};
  ASSERT_EQ(recordEnds.back(), file.size());

  // Every length from 0 up to the whole file, both ends included.
  for (size_t length = 0; length <= file.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    const Outcome outcome = ReadAll(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
    if (length == 0) {
      EXPECT_EQ(outcome.fault.error, DumpError::EmptyFile);
      continue;
    }
    if (length < kDumpHeaderSize) {
      EXPECT_EQ(outcome.fault.error, DumpError::CutHeader);
      continue;
    }
    size_t whole = 0;
    uint64_t start = kDumpHeaderSize;
    while (whole < recordEnds.size() && recordEnds[whole] <= length) start = recordEnds[whole++];
    EXPECT_EQ(outcome.records.size(), whole);
    const uint64_t into = length - start;
    // The cut lies inside a marker, or exactly on a record end when `into` is 0: a clean end, with
    // `into` bytes trailing.
    if (into < static_cast<uint64_t>(kDumpMarkerSize)) {
      EXPECT_EQ(outcome.last, DumpStatus::End);
      EXPECT_EQ(outcome.trailing, static_cast<int>(into));
      continue;
    }
    // 7 marker bytes plus 4 stamp bytes end at 11, and 2 row-count bytes end at 13. For example,
    // length 115 gives start 108 and into 7: CutStamp at offset 108.
    const DumpError expected = into < 11   ? DumpError::CutStamp
                               : into < 13 ? DumpError::CutRowCount
                                           : DumpError::CutRows;
    EXPECT_EQ(outcome.last, DumpStatus::Fault);
    EXPECT_EQ(outcome.fault.error, expected);
    EXPECT_EQ(outcome.fault.offset, start);
  }
}

// However the source splits its data, the records and the fault are the same.
TEST(DumpReader, SplitAnywhereGivesTheSameResult) {
  const Bytes file =
      FileBytes().Header().Record(1, 2).Record(2, 0).Record(3, 30).Marker().Stamp(4).RowCount(-7).bytes;
  const Outcome whole = ReadAll(file);
  ASSERT_EQ(whole.records.size(), 3u);
  ASSERT_EQ(whole.fault.error, DumpError::BadRowCount);

  // Chunks from 1 to 64 bytes: each must give the same records and the same fault as one unsplit
  // read.
  for (size_t chunk = 1; chunk <= 64; ++chunk) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    CChunkedSource source(file, chunk);
    CDumpReader reader(source);
    const Outcome split = ReadAll(reader);
    ASSERT_EQ(split.records.size(), whole.records.size());
    for (size_t i = 0; i < whole.records.size(); ++i) {
      EXPECT_EQ(split.records[i].record.offset, whole.records[i].record.offset);
      EXPECT_EQ(split.records[i].record.stamp, whole.records[i].record.stamp);
      EXPECT_EQ(split.records[i].packets, whole.records[i].packets);
    }
    EXPECT_EQ(split.fault.offset, whole.fault.offset);
    EXPECT_EQ(split.fault.message, whole.fault.message);
  }
}

TEST(DumpReader, ReportsReadFailuresWhereTheyHappen) {
  const Bytes file = FileBytes().Header().Record(1, 2).Record(2, 1).bytes;
  const struct {
    size_t failAt;
    size_t records;
    uint64_t offset;
    const char* message;
  } kCases[] = {
      {0, 0, 0, "file header: read error"},
      {7, 0, 0, "file header: read error"},
      {11 + 3, 0, 11, "record at offset 11: read error"},
      {11 + 12, 0, 11, "record at offset 11: read error"},
      {11 + 13 + 50, 0, 11, "record at offset 11: read error"},
      {11 + 13 + 84 + 2, 1, 108, "record at offset 108: read error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("failing at byte " + std::to_string(c.failAt));
    CFailingSource source(file, c.failAt);
    CDumpReader reader(source);
    const Outcome outcome = ReadAll(reader);
    EXPECT_EQ(outcome.records.size(), c.records);
    EXPECT_EQ(outcome.last, DumpStatus::Fault);
    EXPECT_EQ(outcome.fault.error, DumpError::ReadFailed);
    EXPECT_EQ(outcome.fault.offset, c.offset);
    EXPECT_EQ(outcome.fault.message, c.message);
  }
}

TEST(DumpReader, RewindStartsAgainAfterAnEndOrAFault) {
  // The 7 garbage bytes form a whole wrong marker, so each pass ends in BadMarker after two
  // records.
  const Bytes file = FileBytes().Header().Record(1, 1).Record(2, 2).Raw("garbage", 7).bytes;
  CMemoryByteSource source(file.data(), file.size());
  CDumpReader reader(source);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const Outcome outcome = ReadAll(reader);
    ASSERT_EQ(outcome.records.size(), 2u);
    EXPECT_EQ(outcome.records[0].record.stamp, 1u);
    EXPECT_EQ(outcome.fault.error, DumpError::BadMarker);
    ASSERT_TRUE(reader.Rewind());
    // Each pass must match the first, so Rewind both restarts the source and clears the last
    // outcome.
    EXPECT_EQ(reader.Fault().error, DumpError::None) << "a rewind clears the fault";
  }
}

TEST(DumpReader, RewindChecksTheHeaderAndReportsASourceThatCannotRewind) {
  const Bytes empty;
  CMemoryByteSource emptySource(empty.data(), empty.size());
  CDumpReader emptyReader(emptySource);
  // Rewind reads the header again, so on an empty source it fails with EmptyFile.
  EXPECT_FALSE(emptyReader.Rewind());
  EXPECT_EQ(emptyReader.Fault().error, DumpError::EmptyFile);

  const Bytes file = FileBytes().Header().Record(1, 1).bytes;
  // failAt lies past the data, so the pass ends cleanly and only the Rewind, which this source
  // refuses, fails.
  CFailingSource source(file, file.size() + 1);
  CDumpReader reader(source);
  EXPECT_EQ(ReadAll(reader).records.size(), 1u);
  EXPECT_FALSE(reader.Rewind());
  EXPECT_EQ(reader.Fault().error, DumpError::RewindFailed);
  EXPECT_EQ(reader.Fault().message, "file header: cannot go back to the start of the file");
  auto frame = NewFrame();
  DumpRecord record;
  // After the failed Rewind, Next keeps reporting the fault.
  EXPECT_EQ(reader.Next(record, frame->frame), DumpStatus::Fault);
}

// The stdio streams the server and the tools use, through a real file.
TEST(DumpStdio, WritesAndReadsARealFileAndRewindsIt) {
  const std::string path = ttxtest::ScratchFile("dumpfile-stdio.dump");
  auto frame = NewFrame();
  // Each of the three rows gets its own byte value, so a row swap would show.
  for (int row = 0; row < 3; ++row) std::memset(frame->frame.rows[row], 0x40 + row, kPacketSize);
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    CStdioByteSink sink(file);
    CDumpWriter writer(sink);
    // No WriteHeader call: the first record writes the header.
    EXPECT_TRUE(writer.WriteRecord(100, 3, frame->frame.rows));
    EXPECT_TRUE(writer.WriteRecord(120, 0, nullptr));
    ASSERT_EQ(std::fclose(file), 0);
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  CStdioByteSource source(file);
  CDumpReader reader(source);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const Outcome outcome = ReadAll(reader);
    ASSERT_EQ(outcome.records.size(), 2u);
    EXPECT_EQ(outcome.records[0].record.stamp, 100u);
    // The three rows lie back to back in the frame, so they compare as one byte range.
    EXPECT_EQ(outcome.records[0].packets, Bytes(&frame->frame.rows[0][0], &frame->frame.rows[3][0]));
    EXPECT_EQ(outcome.records[1].record.rows, 0);
    EXPECT_EQ(outcome.last, DumpStatus::End);
    EXPECT_TRUE(reader.Rewind());
  }
  std::fclose(file);
  // Removes the scratch file once both passes are done.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace ttx
