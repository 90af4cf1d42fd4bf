// The cache file: the bytes the writer produces for small trees built here
// by hand, the tree the reader builds from them, and every way a file can be
// cut or corrupted, each refused with its kind and the offset of the field at
// fault and nothing handed out.  Expected files are assembled field by field
// here, independently of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CacheFile.h"
#include "CacheFileTestSupport.h"
#include "EngineTestSupport.h"

namespace ttx {
// Declared in namespace ttx so that googletest finds it by argument-dependent lookup, and failure
// messages show the name from CacheFileErrorName instead of a bare number.
void PrintTo(CacheFileError error, std::ostream* os) { *os << CacheFileErrorName(error); }
}  // namespace ttx

namespace ttxtest {
namespace {

using namespace ttx;

// ---- Fixtures ------------------------------------------------------------------------

// A subpage record whose stored form is itself: a header without C6 and C8
// (stored whole after a wipe), row 1 and a FastText row.
PageRecord MakeRecord(int magazine, int page, int subcode, const std::string& text) {
  PageRecord record = ClearedRecord();
  PlaceRow(record, Header({.magazine = magazine, .page = page, .subcode = subcode, .text = text}));
  // Each call with other text or subcode yields a record that differs in its header and row 1, so
  // a record read back into the wrong slot shows up in FirstDifference.
  PlaceRow(record, DisplayRow(magazine, 1, text));
  PlaceRow(record, LinkPacket(magazine, 0, subcode));
  return record;
}

// Stores `record` as subpage `index` and checks that the cache holds it as given.
void Store(CChannelCache& cache, int magazine, int page, int index, const PageRecord& record) {
  cache.Magazine(magazine).AddSubPage(static_cast<uint8_t>(page), static_cast<uint8_t>(index), record, false);
  const CSubPageCache* stored = cache.Magazine(magazine).FindPage(page)->SubPage(index);
  // A fatal assertion here ends only Store, not the calling test, so a test that stores several
  // records keeps going after a failed store and still reports its later checks.
  ASSERT_EQ(FirstDifference(stored->Page(), record), "") << "the cache changed the record on storing";
}

// A service-data row whose every byte says where it lives.
Packet ServiceRow(int packet, int magazine, int code) {
  Packet row;
  // Values wrap modulo 256 through the cast: for packet 30, magazine 0, code 0 byte 0 is 211; for
  // packet 31, magazine 7, code 15 it is 298, wrapping to 42. A row read into the wrong slot or
  // shifted by a byte therefore reads back different.
  for (int i = 0; i < kPacketSize; ++i) row[i] = static_cast<uint8_t>(packet * 7 + magazine * 5 + code * 3 + i + 1);
  return row;
}

// The small station used throughout: magazine 1 page 0x02 with subpages 0
// and 2 (stored in that order, so the last index is 2), magazine 7 page 0x05
// registered on but never received, and two service-data rows.
struct SmallStation {
  // The two records differ in subcode, 0x0000 and 0x0003, and in text, so subpage 0 and subpage 2
  // cannot be mistaken for each other after a round trip.
  PageRecord first = MakeRecord(1, 0x02, 0x0000, "FIRST SUBPAGE");
  PageRecord third = MakeRecord(1, 0x02, 0x0003, "THIRD SUBPAGE");
  Packet service30 = ServiceRow(30, 0, 0);
  Packet service31 = ServiceRow(31, 7, 15);

  void Fill(CChannelCache& cache) const {
    Store(cache, 1, 0x02, 0, first);
    Store(cache, 1, 0x02, 2, third);
    // Creates the page node for 7/05 without storing any subpage; File expects it written as a
    // present entry with lowest index 255, last index 0 and zero slots.
    cache.Magazine(7).PageForWrite(0x05);
    cache.StoreServiceData(30, 0, 0, service30.data());
    cache.StoreServiceData(31, 7, 15, service31.data());
  }

  // The file, field by field; `lastIndex` is what the page 1/02 record says.
  FileBytes File(uint8_t lastIndex = 2) const {
    // Each magazine is a four-byte page count, then one flag byte per page with a present page's
    // body right after its flag, then the reserved rows; the service-data section follows all
    // eight magazines.
    FileBytes f;
    f.EmptyMagazine();                                  // magazine 0
    // The count runs up to the highest page stored, 0x02, so it is 3, and pages 0x00 and 0x01
    // appear only as zero flags.
    f.U32(3).Flag(0).Flag(0).Flag(1);                   // magazine 1: pages 0x00-0x02
    f.Indexes(0, lastIndex).U32(3);                     //   page 0x02: slots 0-2
    f.Flag(1).Record(first).Word(0);                    //     subpage 0
    f.Flag(0);                                          //     subpage 1: empty
    f.Flag(1).Record(third).Word(0);                    //     subpage 2
    f.ReservedRows();
    for (int m = 2; m < 7; ++m) f.EmptyMagazine();      // magazines 2-6
    f.U32(6).Flag(0).Flag(0).Flag(0).Flag(0).Flag(0);   // magazine 7: pages 0x00-0x05
    f.Flag(1).Indexes(255, 0).U32(0);                   //   page 0x05: no subpage ever
    f.ReservedRows();
    f.ServiceData({{30, 0, 0, service30}, {31, 7, 15, service31}});
    return f;
  }
};

std::unique_ptr<CChannelCache> NewCache() { return std::make_unique<CChannelCache>(); }

Bytes Write(const CChannelCache& cache) {
  CMemoryByteSink sink;
  CacheFileFault fault;
  // EXPECT rather than ASSERT, so a failed write is reported and the bytes written so far are
  // still returned for the caller's comparison to fail on.
  EXPECT_TRUE(WriteCacheFile(cache, sink, fault)) << fault.message;
  return sink.Bytes();
}

// ---- Layout ------------------------------------------------------------------------------

TEST(CacheFileLayout, EmptyCacheIsAllZeroAnd16160Bytes) {
  const Bytes bytes = Write(*NewCache());
  // Eight empty magazines of 676 bytes each (a zero page count and 672 reserved bytes) take 5408,
  // which leaves 10752 bytes of service data. All zero means empty magazines and an empty
  // service-data section are both written as zeros.
  EXPECT_EQ(bytes.size(), 16160u);
  EXPECT_EQ(FirstDifference(bytes, Bytes(16160, 0)), "");
}

TEST(CacheFileLayout, SmallCacheIsWrittenFieldByField) {
  const SmallStation station;
  auto cache = NewCache();
  station.Fill(*cache);
  const FileBytes want = station.File();
  // The reference comes from File, assembled field by field, so the writer is never checked
  // against its own output.
  EXPECT_EQ(FirstDifference(Write(*cache), want.bytes), "");
}

// Pages built by storing subpage indexes in order: their entries, their
// lowest index and the last index the file records; read back, the same
// slots are valid and the last index is 0.
struct SlotCase {
  std::string name;
  std::vector<int> stored;      // subpage indexes in storing order
  std::vector<uint8_t> flags;   // the entries written, index 0 first
  // The lowest stored index, as LowestIndex reports it after reading.
  uint8_t lowest;
  // The index stored most recently, which the writer records as the page's last index.
  uint8_t lastWritten;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SubPageSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(SubPageSlots, AreWrittenAsEntriesAndReadBack) {
  const SlotCase& c = GetParam();
  auto cache = NewCache();
  std::vector<PageRecord> records;
  for (int index : c.stored) {
    // Subcode index + 1 and text naming the index make every record distinct, so each slot's
    // content can be traced to the store that produced it.
    records.push_back(MakeRecord(4, 0x00, index + 1, "INDEX " + std::to_string(index)));
    Store(*cache, 4, 0x00, index, records.back());
  }
  auto recordOf = [&](size_t index) {
    // The latest record stored at `index`.
    for (size_t k = c.stored.size(); k-- > 0;) {
      if (static_cast<size_t>(c.stored[k]) == index) return records[k];
    }
    // Non-fatal; the cleared record it returns makes the comparison that follows fail and show the
    // actual difference.
    ADD_FAILURE() << "no record at index " << index;
    return ClearedRecord();
  };

  FileBytes want;
  // Magazines 0 to 3 are empty; magazine 4 holds one page entry, page 0x00, whose entry array
  // starts at index 0 and runs up to the highest stored index.
  for (int m = 0; m < 4; ++m) want.EmptyMagazine();
  want.U32(1).Flag(1).Indexes(c.lowest, c.lastWritten).U32(static_cast<uint32_t>(c.flags.size()));
  for (size_t s = 0; s < c.flags.size(); ++s) {
    want.Flag(c.flags[s]);
    if (c.flags[s]) want.Record(recordOf(s)).Word(0);
  }
  want.ReservedRows();
  for (int m = 5; m < 8; ++m) want.EmptyMagazine();
  want.ServiceData({});
  const Bytes written = Write(*cache);
  // Fatal, so reading is attempted only on bytes already known to match the expected layout.
  ASSERT_EQ(FirstDifference(written, want.bytes), "");

  CMemoryByteSource source(written.data(), written.size());
  CacheFileFault fault;
  const auto read = ReadCacheFile(source, fault);
  ASSERT_TRUE(read) << fault.message;
  const CPageCache* page = read->Magazine(4).FindPage(0x00);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->SubPageArrayLength(), c.flags.size());
  EXPECT_EQ(page->LowestIndex(), c.lowest);
  // The lowest index survives the round trip, while the last index reads back as 0 whatever the
  // file recorded.
  EXPECT_EQ(page->LastIndex(), 0);
  for (size_t s = 0; s < c.flags.size(); ++s) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    const CSubPageCache* subPage = page->SubPage(static_cast<int>(s));
    // A slot reads back as a subpage exactly when its written flag was 1; empty slots come back as
    // null, not as invalid subpages.
    ASSERT_EQ(subPage != nullptr, c.flags[s] == 1);
    if (!subPage) continue;
    EXPECT_TRUE(subPage->IsValid());
    EXPECT_EQ(FirstDifference(subPage->Page(), recordOf(s)), "");
  }
}

// Worked cases: storing 4 alone writes five entries, the four below it empty, with lowest and last
// index 4; storing 3 then 1 keeps both in four entries, with lowest and last index 1; storing 0,
// 1, 2, 0 keeps three entries and records 0 as last.
INSTANTIATE_TEST_SUITE_P(
    Pages, SubPageSlots,
    testing::Values(SlotCase{"Indexes_0_2", {0, 2}, {1, 0, 1}, 0, 2},
                    SlotCase{"Index_0", {0}, {1}, 0, 0},
                    SlotCase{"Index_4_Alone", {4}, {0, 0, 0, 0, 1}, 4, 4},
                    SlotCase{"Indexes_3_1_NewCycle", {3, 1}, {0, 1, 0, 1}, 1, 1},
                    SlotCase{"Indexes_0_1_2_0_Restart", {0, 1, 2, 0}, {1, 1, 1}, 0, 0},
                    SlotCase{"Index_254_Largest", {254}, [] {
                               // 255 entries for slots 0 to 254 with only the highest present: the
                               // longest subpage array the format accepts.
                               std::vector<uint8_t> flags(255, 0);
                               flags[254] = 1;
                               return flags;
                             }(), 254, 254}),
    CaseName());

// ---- Reading -----------------------------------------------------------------------------

TEST(CacheFileRead, SmallFileGivesBackTheTree) {
  const SmallStation station;
  const FileBytes file = station.File();
  CMemoryByteSource source(file.bytes.data(), file.bytes.size());
  CacheFileFault fault;
  const auto cache = ReadCacheFile(source, fault);
  ASSERT_TRUE(cache) << fault.message;
  EXPECT_EQ(fault.error, CacheFileError::None);

  const CMagazineCache& m1 = cache->Magazine(1);
  // Three entries for pages 0x00 to 0x02, of which only 0x02 was stored.
  EXPECT_EQ(m1.PageArrayLength(), 3u);
  EXPECT_EQ(m1.FindPage(0x00), nullptr);
  EXPECT_EQ(m1.FindPage(0x01), nullptr);
  const CPageCache* page = m1.FindPage(0x02);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->SlotCount(), 3);
  EXPECT_EQ(page->LowestIndex(), 0);
  // The file recorded 2 as the last index; the page as read reports 0.
  EXPECT_EQ(page->LastIndex(), 0);
  ASSERT_NE(page->SubPage(0), nullptr);
  EXPECT_TRUE(page->SubPage(0)->IsValid());
  EXPECT_EQ(FirstDifference(page->SubPage(0)->Page(), station.first), "");
  EXPECT_EQ(page->SubPage(1), nullptr);
  ASSERT_NE(page->SubPage(2), nullptr);
  EXPECT_TRUE(page->SubPage(2)->IsValid());
  EXPECT_EQ(FirstDifference(page->SubPage(2)->Page(), station.third), "");

  // The page registered without subpages survives reading, with no slots and lowest index 255.
  const CPageCache* empty = cache->Magazine(7).FindPage(0x05);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->SlotCount(), 0);
  EXPECT_EQ(empty->LowestIndex(), 255);
  for (int m : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(cache->Magazine(m).PageArrayLength(), 0u) << "magazine " << m;

  Packet row;
  ASSERT_TRUE(cache->GetServiceData(30, 0, 0, row.data()));
  EXPECT_EQ(row, station.service30);
  ASSERT_TRUE(cache->GetServiceData(31, 7, 15, row.data()));
  EXPECT_EQ(row, station.service31);
  // A code that was never stored reports no data rather than handing out a zeroed row.
  EXPECT_FALSE(cache->GetServiceData(30, 0, 1, row.data()));

  // Written again, only the last index of page 1/02 has changed (to 0).
  EXPECT_EQ(FirstDifference(Write(*cache), station.File(0).bytes), "");
}

// A source that hands out at most `chunk` bytes per read.
class CTrickleSource final : public IByteSource {
 public:
  // Keeps only a reference to the bytes, so they must outlive the source; m_chunk caps the size of
  // each read.
  CTrickleSource(const Bytes& bytes, size_t chunk) : m_bytes(bytes), m_chunk(chunk) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override {
    *got = std::min({size, m_chunk, m_bytes.size() - m_position});
    std::memcpy(data, m_bytes.data() + m_position, *got);
    m_position += *got;
    return true;
  }
  bool Rewind() override {
    // Rewinding always succeeds and restarts from the first byte.
    m_position = 0;
    return true;
  }

 private:
  const Bytes& m_bytes;
  size_t m_chunk;
  size_t m_position = 0;
};

TEST(CacheFileRead, ShortReadsAnywhereGiveTheSameTree) {
  const FileBytes file = SmallStation().File();
  // Chunks of 1 split every multi-byte field across reads, and the other sizes split fields at
  // differing points.
  for (size_t chunk : {1u, 2u, 3u, 7u, 41u, 3109u, 100000u}) {
    SCOPED_TRACE(testing::Message() << "reads of at most " << chunk << " bytes");
    CTrickleSource source(file.bytes, chunk);
    CacheFileFault fault;
    const auto cache = ReadCacheFile(source, fault);
    ASSERT_TRUE(cache) << fault.message;
    // Rewriting the tree and comparing with File(0) checks the whole tree at once, with the last
    // index expected as 0.
    EXPECT_EQ(FirstDifference(Write(*cache), SmallStation().File(0).bytes), "");
  }
}

TEST(CacheFileRead, EveryCutIsRefusedAtTheFieldItEndsIn) {
  const FileBytes file = SmallStation().File();
  // Every prefix of the file, from empty up to one byte short, must be refused.
  for (size_t cut = 0; cut < file.bytes.size(); ++cut) {
    CMemoryByteSource source(file.bytes.data(), cut);
    CacheFileFault fault;
    const auto cache = ReadCacheFile(source, fault);
    // The field holding byte `cut`, the first byte the source no longer has; for cut 0 this is
    // magazine 0's page count at offset 0.
    const size_t field = file.FieldStart(cut);
    // One assertion per cut, stopping at the first cut that fails.
    ASSERT_TRUE(!cache && fault.error == CacheFileError::Cut && fault.offset == field &&
                fault.message.rfind("offset " + std::to_string(field) + ": ", 0) == 0)
        << "cut at " << cut << ": got " << (cache ? "a cache" : "no cache") << ", "
        << CacheFileErrorName(fault.error) << " at " << fault.offset << " (\"" << fault.message
        << "\"), want Cut at " << field;
  }
}

// A source that fails once `limit` bytes have gone out.
class CFailingSource final : public IByteSource {
 public:
  // Hands out bytes up to `limit` and then reports failure: the source itself returns false,
  // unlike a source that merely ends.
  CFailingSource(const Bytes& bytes, size_t limit) : m_bytes(bytes), m_limit(limit) {}
  bool Read(uint8_t* data, size_t size, size_t* got) override {
    *got = std::min(size, m_limit - m_position);
    std::memcpy(data, m_bytes.data() + m_position, *got);
    m_position += *got;
    // A read that cannot be served in full fails, even when some bytes were copied.
    return *got == size;
  }
  bool Rewind() override { return false; }

 private:
  const Bytes& m_bytes;
  size_t m_limit;
  size_t m_position = 0;
};

TEST(CacheFileRead, SourceFailureIsReportedAtItsField) {
  const FileBytes file = SmallStation().File();
  // 676 is where magazine 1's page count starts, right after the empty magazine 0, and 680 is its
  // first page flag.
  for (size_t limit : {size_t{0}, size_t{3}, size_t{676}, size_t{680}, size_t{700}, file.bytes.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "source fails after " << limit << " bytes");
    CFailingSource source(file.bytes, limit);
    CacheFileFault fault;
    EXPECT_EQ(ReadCacheFile(source, fault), nullptr);
    // ReadFailed, not Cut: a source that fails is told apart from data that ends early.
    EXPECT_EQ(fault.error, CacheFileError::ReadFailed);
    EXPECT_EQ(fault.offset, file.FieldStart(limit));
  }
}

// Files that are wrong in one field.  Each is built in full, and
// `expectedAt` marks where the faulty field begins.
struct CorruptCase {
  std::string name;
  // Appends the whole file and sets `expectedAt`, usually to f.Size() just before the faulty field
  // is appended.
  std::function<void(FileBytes&, size_t& expectedAt)> build;
  CacheFileError error;  // None: accepted
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptFile : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, IsRefusedAtTheFaultyField) {
  const CorruptCase& c = GetParam();
  FileBytes file;
  size_t expectedAt = 0;
  c.build(file, expectedAt);
  CMemoryByteSource source(file.bytes.data(), file.bytes.size());
  CacheFileFault fault;
  const auto cache = ReadCacheFile(source, fault);
  EXPECT_EQ(fault.error, c.error) << fault.message;
  // Accepted cases need only a cache back; the offset and message checks apply to refusals.
  if (c.error == CacheFileError::None) {
    EXPECT_TRUE(cache != nullptr);
    return;
  }
  EXPECT_TRUE(cache == nullptr) << "a refused file hands out no cache";
  EXPECT_EQ(fault.offset, expectedAt);
  // rfind from position 0 returns 0 only when the message begins with "offset N: ".
  EXPECT_EQ(fault.message.rfind("offset " + std::to_string(expectedAt) + ": ", 0), 0u) << fault.message;
}

// Magazine 0 with one page at 0x00 holding `subPages` entries, the entry
// flags as given (the records zero); then the rest of a valid file.
void OnePage(FileBytes& f, uint32_t subPages, const std::vector<uint8_t>& flags) {
  // `flags` may be shorter than `subPages`, so a case can append the remaining entries itself, as
  // SubPageFlag2 does with its third entry.
  f.U32(1).Flag(1).Indexes(0, 0).U32(subPages);
  for (uint8_t flag : flags) {
    f.Flag(flag);
    // Only a present entry carries a record and the reserved word after it.
    if (flag == 1) f.Record(ClearedRecord()).Word(0);
  }
}

void RestAfterMagazine0(FileBytes& f) {
  // Closes magazine 0 with its reserved rows, then adds seven empty magazines and an empty
  // service-data section, so the only fault is the one the case planted.
  f.ReservedRows();
  for (int m = 1; m < 8; ++m) f.EmptyMagazine();
  f.ServiceData({});
}

std::vector<CorruptCase> CorruptCases() {
  return {
      {"PageArrayLength257",
       [](FileBytes& f, size_t& at) {
         at = f.Size();
         // 257 is one more entry than a magazine's 256 page numbers; the refusal points at this
         // length field.
         f.U32(257);
         for (int p = 0; p < 257; ++p) f.Flag(0);
         RestAfterMagazine0(f);
       },
       CacheFileError::PageArrayTooLong},
      {"PageArrayLengthHuge",
       [](FileBytes& f, size_t& at) {
         for (int m = 0; m < 3; ++m) f.EmptyMagazine();
         at = f.Size();
         // The file ends right after this field, yet the error is PageArrayTooLong, not Cut: the
         // length is judged before anything after it is needed.
         f.U32(0xFFFFFFFF);
       },
       CacheFileError::PageArrayTooLong},
      {"SubPageArrayLength256",
       [](FileBytes& f, size_t& at) {
         f.U32(1).Flag(1).Indexes(0, 0);
         at = f.Size();
         // 256 entries, one more than the 255 that indexes 0 to 254 allow.
         f.U32(256);
         for (int s = 0; s < 256; ++s) f.Flag(0);
         RestAfterMagazine0(f);
       },
       CacheFileError::SubPageArrayTooLong},
      {"SubPageArrayLengthHuge",
       [](FileBytes& f, size_t& at) {
         f.U32(1).Flag(1).Indexes(0, 0);
         at = f.Size();
         // As with pages, nothing follows this field, and the length is still the reported fault.
         f.U32(0x80000000);
       },
       CacheFileError::SubPageArrayTooLong},
      {"PageFlag2",
       [](FileBytes& f, size_t& at) {
         f.U32(2).Flag(0);
         at = f.Size();
         // Entry flags may only be 0 or 1; 2 is refused at the flag's own offset.
         f.Flag(2);
         RestAfterMagazine0(f);
       },
       CacheFileError::BadEntryFlag},
      {"PageFlagFF_InMagazine7",
       [](FileBytes& f, size_t& at) {
         for (int m = 0; m < 7; ++m) f.EmptyMagazine();
         f.U32(1);
         at = f.Size();
         // The same rule checked in the last magazine, right before the reserved rows and service
         // data.
         f.Flag(0xFF).ReservedRows().ServiceData({});
       },
       CacheFileError::BadEntryFlag},
      {"SubPageFlag2",
       [](FileBytes& f, size_t& at) {
         OnePage(f, 3, {1, 0});
         at = f.Size();
         // The third of three subpage entries carries the bad flag, after one present and one
         // empty entry.
         f.Flag(2);
         RestAfterMagazine0(f);
       },
       CacheFileError::BadEntryFlag},
      {"SubPageReservedWord",
       [](FileBytes& f, size_t& at) {
         f.U32(1).Flag(1).Indexes(0, 0).U32(1).Flag(1).Record(ClearedRecord());
         // The fault is expected two bytes into the reserved word rather than at its start.
         at = f.Size() + 2;
         f.Word(0x00010000);
         RestAfterMagazine0(f);
       },
       CacheFileError::ReservedNotZero},
      {"MagazineReservedRowByte",
       [](FileBytes& f, size_t& at) {
         f.EmptyMagazine().EmptyMagazine().U32(0);
         // Only the last of magazine 2's 672 reserved bytes is nonzero; the fault points at that
         // byte, not at the start of the rows.
         at = f.Size() + 671;
         Bytes rows(672, 0);
         rows[671] = 0x20;
         f.Raw(rows);
         for (int m = 3; m < 8; ++m) f.EmptyMagazine();
         f.ServiceData({});
       },
       CacheFileError::ReservedNotZero},
      {"TrailingByte",
       [](FileBytes& f, size_t& at) {
         for (int m = 0; m < 8; ++m) f.EmptyMagazine();
         f.ServiceData({});
         at = f.Size();
         // One byte past a complete, valid file.
         f.Flag(0);
       },
       CacheFileError::TrailingData},
      // The largest lengths the format allows are read, not refused.
      {"PageArrayLength256_Accepted",
       [](FileBytes& f, size_t&) {
         // 256 zero flags: the array covers every page number, none of them stored.
         f.U32(256);
         for (int p = 0; p < 256; ++p) f.Flag(0);
         RestAfterMagazine0(f);
       },
       CacheFileError::None},
      {"SubPageArrayLength255_Accepted",
       [](FileBytes& f, size_t&) {
         std::vector<uint8_t> flags(255, 0);
         // The first and last entries are present, so both ends of the 255-entry array carry
         // records.
         flags[0] = flags[254] = 1;
         OnePage(f, 255, flags);
         RestAfterMagazine0(f);
       },
       CacheFileError::None},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptFile, testing::ValuesIn(CorruptCases()), CaseName());

TEST(CacheFileRead, AcceptedLargestLengthsBuildTheirTrees) {
  // The two accepted cases above, looked into.
  for (const CorruptCase& c : CorruptCases()) {
    // CorruptCases is rebuilt here, and only the cases expected as None are examined.
    if (c.error != CacheFileError::None) continue;
    SCOPED_TRACE(c.name);
    FileBytes file;
    size_t unused = 0;
    c.build(file, unused);
    CMemoryByteSource source(file.bytes.data(), file.bytes.size());
    CacheFileFault fault;
    const auto cache = ReadCacheFile(source, fault);
    ASSERT_TRUE(cache) << fault.message;
    const CMagazineCache& m0 = cache->Magazine(0);
    // The two accepted cases are told apart by magazine 0's page count: 256 for the page case, 1
    // for the subpage case.
    if (m0.PageArrayLength() == 256) {
      for (int p = 0; p < 256; ++p) EXPECT_EQ(m0.FindPage(p), nullptr) << "page " << p;
      continue;
    }
    ASSERT_EQ(m0.PageArrayLength(), 1u);
    const CPageCache* page = m0.FindPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SubPageArrayLength(), 255u);
    EXPECT_EQ(page->SlotCount(), 255);
    for (int s = 0; s < 255; ++s) {
      EXPECT_EQ(page->SubPage(s) != nullptr, s == 0 || s == 254) << "slot " << s;
    }
    // What reads back cleanly writes back to the same bytes.
    EXPECT_EQ(FirstDifference(Write(*cache), file.bytes), "");
  }
}

// ---- Writing -------------------------------------------------------------------------------

// A sink that fails the write that would pass byte `limit`.
class CFailingSink final : public IByteSink {
 public:
  explicit CFailingSink(size_t limit) : m_limit(limit) {}
  bool Write(const uint8_t*, size_t size) override {
    // A write that would cross the limit is refused whole and not counted, so with limit 0 the
    // first non-empty write fails.
    if (m_written + size > m_limit) return false;
    m_written += size;
    return true;
  }

 private:
  size_t m_limit;
  size_t m_written = 0;
};

TEST(CacheFileWrite, SinkFailureIsReportedAtItsField) {
  const SmallStation station;
  auto cache = NewCache();
  station.Fill(*cache);
  const FileBytes file = station.File();
  // 0 fails the very first field, 676 magazine 1's page count, 680 its first page flag, and 690
  // the first byte of subpage 0's record.
  for (size_t limit : {size_t{0}, size_t{2}, size_t{676}, size_t{680}, size_t{690}, size_t{3000},
                       file.bytes.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "sink fails past byte " << limit);
    CFailingSink sink(limit);
    CacheFileFault fault;
    EXPECT_FALSE(WriteCacheFile(*cache, sink, fault));
    EXPECT_EQ(fault.error, CacheFileError::WriteFailed);
    // The reported offset is the start of the field holding byte `limit`, as in the reading tests.
    EXPECT_EQ(fault.offset, file.FieldStart(limit));
  }
}

TEST(CacheFileWrite, SubPageArrayOf256IsRefusedBeforeWriting) {
  auto cache = NewCache();
  // Index 255 would need a 256-entry subpage array, one more than the format allows.
  Store(*cache, 2, 0x10, 255, MakeRecord(2, 0x10, 0x0000, "LAST SLOT"));
  CMemoryByteSink sink;
  CacheFileFault fault;
  EXPECT_FALSE(WriteCacheFile(*cache, sink, fault));
  EXPECT_EQ(fault.error, CacheFileError::SubPageArrayTooLong);
  // Magazines 0 and 1 empty, then magazine 2's length, 17 flags and the indexes.
  EXPECT_EQ(fault.offset, 2u * 676 + 4 + 17 + 2);
  EXPECT_TRUE(sink.Bytes().empty()) << sink.Bytes().size() << " bytes written";
}

// ---- Station file names ----------------------------------------------------------------------

struct NameCase {
  std::string name;  // of the case
  std::string station;
  std::string file;  // "" when refused
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class StationFileName : public testing::TestWithParam<NameCase> {};

TEST_P(StationFileName, FollowsTheRule) {
  const NameCase& c = GetParam();
  const std::optional<std::string> file = CacheFileName(c.station);
  // CacheFileName gives nothing for a refused name; value_or("") maps that onto the cases' "".
  EXPECT_EQ(file.value_or(""), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StationFileName,
    testing::Values(
        NameCase{"Plain", "BBC1", "BBC1.ttc"},
        NameCase{"Spaces_Inside", "Channel 4 Wales", "Channel 4 Wales.ttc"},
        NameCase{"Leading_Space", " ITV", " ITV.ttc"},
        NameCase{"Dot_Inside", "S4C.Cymru", "S4C.Cymru.ttc"},
        NameCase{"Punctuation", "ZDF-info (2) & 3sat", "ZDF-info (2) & 3sat.ttc"},
        NameCase{"Code_Page_Letters", "T\xE9l\xE9 5", "T\xE9l\xE9 5.ttc"},
        NameCase{"Device_Lookalikes", "CONSOLE", "CONSOLE.ttc"},
        NameCase{"Com10", "COM10", "COM10.ttc"},
        NameCase{"Lpt_Letter", "LPTA", "LPTA.ttc"},
        NameCase{"Nul_Inside", "ANULL", "ANULL.ttc"},
        NameCase{"Longest", std::string(251, 'A'), std::string(251, 'A') + ".ttc"},
        // The extension follows, so trailing dots and spaces stay in the name.
        NameCase{"Trailing_Dot", "BBC.", "BBC..ttc"},
        NameCase{"Trailing_Space", "BBC ", "BBC .ttc"},
        NameCase{"Padded_By_Tuner", "BBC1   ", "BBC1   .ttc"},
        NameCase{"Dot", ".", "..ttc"},
        NameCase{"DotDot", "..", "...ttc"},
        NameCase{"Dots_And_Spaces", ". .", ". ..ttc"},
        NameCase{"Empty", "", ""},
        NameCase{"Backslash", "BBC\\1", ""},
        NameCase{"Slash", "BBC/1", ""},
        NameCase{"Colon", "C:", ""},
        NameCase{"Star", "BBC*", ""},
        NameCase{"Question", "BBC?", ""},
        NameCase{"Quote", "\"BBC\"", ""},
        NameCase{"Less", "A<B", ""},
        NameCase{"Greater", "A>B", ""},
        NameCase{"Bar", "A|B", ""},
        NameCase{"Tab", "BBC\t1", ""},
        NameCase{"Control_1F", "BBC\x1F", ""},
        NameCase{"Delete", "BBC\x7F", ""},
        NameCase{"Zero_Byte", std::string("BB\0C", 4), ""},
        NameCase{"Con", "CON", ""},
        NameCase{"Con_Lower", "con", ""},
        NameCase{"Prn_Mixed", "pRn", ""},
        NameCase{"Aux_Extension", "AUX.tv", ""},
        NameCase{"Nul_Space_Extension", "Nul  .x", ""},
        NameCase{"Com1", "COM1", ""},
        NameCase{"Com9_Lower", "com9", ""},
        NameCase{"Com0", "COM0", ""},
        NameCase{"Lpt1", "LPT1", ""},
        NameCase{"Lpt9_Extension", "lpt9.station", ""},
        NameCase{"Com_Superscript", "COM\xB9", ""},
        NameCase{"Conin", "CONIN$", ""},
        NameCase{"Conout_Lower", "conout$", ""},
        NameCase{"Con_Trailing_Dot", "CON.", ""},
        NameCase{"Nul_Padded", "NUL   ", ""},
        NameCase{"Aux_Dot_Space", "aux. ", ""},
        NameCase{"Too_Long", std::string(252, 'A'), ""}),
    CaseName());

}  // namespace
}  // namespace ttxtest
