// What the command-line tools do with dump files: the .t42 importer's
// pacing and its refusals, a real archive imported and read back packet for
// packet, and the summary dumpinfo prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "DumpSummary.h"
#include "PacketBuilder.h"
#include "T42Import.h"
#include "TestPaths.h"

namespace ttx::tools {
namespace {

using Bytes = std::vector<uint8_t>;
using gen::Packet;

// `count` packets whose bytes say which packet they are.
Bytes Archive(int count) {
  // Byte b of packet i is i*3+b, cut to 8 bits by the cast, so each packet differs from its
  // neighbours and a packet that is dropped, repeated or moved shows up in the byte comparison.
  // For example, packet 0 starts 0,1,2 and packet 2 starts 6,7,8.
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < kPacketSize; ++b) bytes.push_back(static_cast<uint8_t>(i * 3 + b));
  }
  return bytes;
}

// Drops the last `count` bytes, so `count` must not exceed the size. For example,
// WithoutLast(Archive(2), 32) leaves 84 - 32 = 52 bytes, which is one whole packet and 10 bytes,
// as the refusal text below expects.
Bytes WithoutLast(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// Everything a CDumpReader gave back for one file. `last` is the status that ended the read, and
// `fault` is the reader's fault message taken after it stopped.
struct Readback {
  std::vector<DumpRecord> records;
  Bytes packets;  // every record's packets back to back
  DumpStatus last = DumpStatus::Record;
  std::string fault;
};

// Calls Next until it returns anything but Record. Each record's first `rows` packets are appended
// to `packets`. The one frame is reused for every record, so only its first `rows` rows belong to
// the current record.
Readback ReadBack(const Bytes& file) {
  Readback result;
  CMemoryByteSource source(file.data(), file.size());
  CDumpReader reader(source);
  const auto frame = std::make_unique<DumpFrame>();
  DumpRecord record;
  while ((result.last = reader.Next(record, *frame)) == DumpStatus::Record) {
    result.records.push_back(record);
    // The copy runs from the first row for rows*kPacketSize bytes, so it treats the frame's rows
    // as lying back to back.
    const uint8_t* first = &frame->rows[0][0];
    result.packets.insert(result.packets.end(), first, first + record.rows * kPacketSize);
  }
  result.fault = reader.Fault().message;
  return result;
}

// The last field takes the remainder: 45 packets at 20 per field give 20, 20 and 5, and 901 at 900
// give 900 and 1. The first stamp sits 16 below the 32-bit limit, so the second record's stamp
// wraps: 0xFFFFFFF0 + 20 = 4.
TEST(T42Import, PacketsGoIntoFieldsStampedTwentyMillisecondsApart) {
  const struct {
    int packets;
    int perField;
    std::vector<int> rows;
  } kCases[] = {
      {45, 20, {20, 20, 5}}, {40, 20, {20, 20}}, {1, 20, {1}}, {7, 1, {1, 1, 1, 1, 1, 1, 1}}, {901, 900, {900, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.packets) + " packets, " + std::to_string(c.perField) + " per field");
    const Bytes archive = Archive(c.packets);
    CMemoryByteSource source(archive.data(), archive.size());
    CMemoryByteSink sink;
    CDumpWriter writer(sink);
    T42ImportResult result;
    std::string error;
    // The braces give packets per field and the first record's stamp, as the readback checks below
    // show.
    ASSERT_TRUE(ImportT42(source, writer, {c.perField, 0xFFFFFFF0}, &result, &error)) << error;
    EXPECT_EQ(result.packets, static_cast<uint64_t>(c.packets));
    EXPECT_EQ(result.records, c.rows.size());

    const Readback back = ReadBack(sink.Bytes());
    EXPECT_EQ(back.last, DumpStatus::End) << back.fault;
    ASSERT_EQ(back.records.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(back.records[i].rows, c.rows[i]) << "record " << i;
      // The cast makes the expected stamp wrap the same way the writer's 32-bit stamp does.
      EXPECT_EQ(back.records[i].stamp, static_cast<uint32_t>(0xFFFFFFF0 + 20 * i)) << "record " << i;
    }
    // The records' packets, laid end to end, must equal the archive byte for byte, so the import
    // neither reorders nor changes a packet.
    EXPECT_EQ(back.packets, archive);
  }
}

// recordsWritten counts fields already written before the fault shows. An archive of 125 bytes is
// 2 whole packets and 41 bytes, so at 2 per field the first field is out before the cut is found.
// The 52-byte case at 20 per field writes nothing.
TEST(T42Import, RefusesBadOptionsAndArchivesWithClearReasons) {
  const struct {
    const char* name;
    Bytes archive;
    int perField;
    const char* error;
    size_t recordsWritten;
  } kCases[] = {
      {"no packets per field", Archive(3), 0, "packets per field 0 is out of range 1-900", 0},
      {"too many per field", Archive(3), 901, "packets per field 901 is out of range 1-900", 0},
      {"empty archive", {}, 20, "the archive holds no packets", 0},
      {"cut last packet", WithoutLast(Archive(2), 32), 20,
       "the archive ends with a cut packet: 10 bytes after 1 whole packets", 0},
      {"cut packet in a later field", WithoutLast(Archive(3), 1), 2,
       "the archive ends with a cut packet: 41 bytes after 2 whole packets", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CMemoryByteSource source(c.archive.data(), c.archive.size());
    CMemoryByteSink sink;
    CDumpWriter writer(sink);
    T42ImportResult result;
    std::string error;
    EXPECT_FALSE(ImportT42(source, writer, {c.perField, 0}, &result, &error));
    EXPECT_EQ(error, c.error);
    // Reading back the partial output shows which records the writer had already written when the
    // import refused.
    EXPECT_EQ(ReadBack(sink.Bytes()).records.size(), c.recordsWritten);
  }
}

// The check uses only a byte count: 85 = 2*42 + 1 leaves 1 byte over. 42 million bytes shows that
// large sizes pass. The empty case has its own message, different from the importer's.
TEST(T42Import, ChecksTheArchiveSizeBeforeAnythingIsWritten) {
  const struct {
    uint64_t size;
    bool ok;
    const char* error;
  } kCases[] = {
      {0, false, "the archive is empty"},
      {1, false, "the archive's size 1 is not a multiple of 42 (1 bytes after the last whole packet)"},
      {41, false, "the archive's size 41 is not a multiple of 42 (41 bytes after the last whole packet)"},
      {42, true, ""},
      {85, false, "the archive's size 85 is not a multiple of 42 (1 bytes after the last whole packet)"},
      {42ull * 1000000, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    std::string error;
    // On success the error string must stay empty, which the "" cases check.
    EXPECT_EQ(CheckT42Size(c.size, &error), c.ok);
    EXPECT_EQ(error, c.error);
  }
}

TEST(T42Import, ARealArchiveComesBackPacketForPacket) {
  TTX_REQUIRE_SHARED_DATA(path, "t42/BBC2-19840529-sq.t42");
  const std::string contents = ttxtest::ReadWholeFile(path);
  const Bytes archive(contents.begin(), contents.end());
  std::string error;
  // Checking the size first means a bad data file fails here, with its own message, rather than
  // inside the import.
  ASSERT_TRUE(CheckT42Size(archive.size(), &error)) << error;

  // This import reads through stdio instead of memory. The file is closed before the assertion,
  // because a failing ASSERT returns from the test and would leave the handle open.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  CStdioByteSource source(file);
  CMemoryByteSink sink;
  CDumpWriter writer(sink);
  T42ImportResult result;
  // With default options the checks below expect 20 packets per field and stamps counted from 0.
  const bool imported = ImportT42(source, writer, {}, &result, &error);
  std::fclose(file);
  ASSERT_TRUE(imported) << error;

  const Readback back = ReadBack(sink.Bytes());
  EXPECT_EQ(back.last, DumpStatus::End) << back.fault;
  EXPECT_EQ(back.packets, archive);
  const size_t packets = archive.size() / kPacketSize;
  // (packets + 19) / 20 rounds up: 45 packets give 3 records.
  ASSERT_EQ(back.records.size(), (packets + 19) / 20);
  for (size_t i = 0; i < back.records.size(); ++i) {
    EXPECT_EQ(back.records[i].stamp, 20 * i);
    // Every record but the last is full, and the last holds the rest: with 45 packets, record 2
    // holds 45 - 40 = 5.
    EXPECT_EQ(back.records[i].rows, i + 1 < back.records.size() ? 20 : static_cast<int>(packets - 20 * i));
  }
}

// ---- Summary -------------------------------------------------------------------------

TEST(DumpSummary, CountsRecordsPacketsPagesFillersAndServiceData) {
  // Magazine 0 is magazine 8, so this is page 888.
  const Packet page100 = gen::HeaderPacket({1, 0x00, 0}, "");
  const Packet page1A5 = gen::HeaderPacket({1, 0xA5, 0}, "");
  const Packet page888 = gen::HeaderPacket({0, 0x88, 0}, "");
  // A header with page FF fills time and is counted as a filler, not as a page.
  const Packet filler = gen::HeaderPacket({3, 0xFF, gen::kNoSubcode}, "");
  Packet badHeader = gen::HeaderPacket({2, 0x10, 0}, "");
  badHeader[2] = 0x01;  // two bits from any code byte
  const Packet row = gen::DisplayRowPacket(1, 5, "text");
  const Packet serviceData = gen::ServiceDataPacket({});
  // Byte 0 is changed so that the row's address can't be corrected.
  Packet badAddress = row;
  badAddress[0] = 0x01;
  // There are 9 packets in all. The 5 headers are 100 twice, 1A5, the filler and 888; the bad
  // header and the bad address are not among them. The empty middle record still counts as a
  // record.
  const std::vector<std::vector<Packet>> records = {
      {page100, row, serviceData}, {}, {page1A5, page100, filler, badHeader, badAddress, page888}};

  auto frame = std::make_unique<DumpFrame>();
  DumpSummary summary;
  // The stamps are 0xFFFFFFF6, 10 and 30, so the span across the wrap is 30 - (-10) = 40.
  uint32_t stamp = 0xFFFFFFF6;  // the span wraps through zero
  for (const auto& packets : records) {
    // The frame is reused. The empty record copies nothing, and its row count of 0 keeps the
    // previous rows from being read.
    for (size_t i = 0; i < packets.size(); ++i) std::copy(packets[i].begin(), packets[i].end(), frame->rows[i]);
    summary.Add({0, stamp, static_cast<int>(packets.size())}, *frame);
    stamp += 20;
  }
  EXPECT_EQ(summary.records, 3u);
  EXPECT_EQ(summary.packets, 9u);
  EXPECT_EQ(summary.SpanMilliseconds(), 40u);
  EXPECT_EQ(summary.headers, 5u);
  EXPECT_EQ(summary.fillerHeaders, 1u);
  EXPECT_EQ(summary.serviceDataPackets, 1u);
  EXPECT_EQ(summary.badAddresses, 1u);
  // The pages are sets, so page 100, seen twice, counts once.
  EXPECT_EQ(summary.pages[1].count(), 2u);
  EXPECT_TRUE(summary.pages[1].test(0x00) && summary.pages[1].test(0xA5));
  EXPECT_EQ(summary.pages[0].count(), 1u);
  EXPECT_TRUE(summary.pages[0].test(0x88));
  EXPECT_EQ(summary.pages[2].count(), 0u) << "a header beyond correction names no page";
  EXPECT_EQ(summary.pages[3].count(), 0u) << "a time-filling header names no page";
}

TEST(DumpSummary, DescribesEachPacket) {
  Packet header = gen::HeaderPacket({0, 0x88, 0x0001}, "");
  Packet badHeader = header;
  // Only byte 4 is corrupted, so the address still reads magazine 8 row 0, while the header itself
  // can't be corrected.
  badHeader[4] = 0x01;
  Packet badAddress = gen::DisplayRowPacket(1, 5, "");
  badAddress[1] = 0x01;
  Packet badDesignation = gen::LinkPacket(7, {});
  badDesignation[2] = 0x01;
  // kNoSubcode prints as subcode 3F7F. Magazine 0 prints as 8, as service data on row 30 shows.
  const struct {
    const char* name;
    Packet packet;
    const char* text;
  } kCases[] = {
      {"header", header, "magazine 8 row 0 page 888 subcode 0001"},
      {"hex page", gen::HeaderPacket({2, 0xFA, gen::kNoSubcode}, ""), "magazine 2 row 0 page 2FA subcode 3F7F"},
      {"bad header", badHeader, "magazine 8 row 0 header beyond correction"},
      {"display row", gen::DisplayRowPacket(1, 24, ""), "magazine 1 row 24"},
      {"links", gen::LinkPacket(7, {}), "magazine 7 row 27 designation 0"},
      {"bad designation", badDesignation, "magazine 7 row 27 designation beyond correction"},
      {"service data", gen::ServiceDataPacket({}), "magazine 8 row 30 designation 0"},
      {"bad address", badAddress, "address beyond correction"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DescribePacket(c.packet.data()), c.text) << c.name;
}

}  // namespace
}  // namespace ttx::tools
