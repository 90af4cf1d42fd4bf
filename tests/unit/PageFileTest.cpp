// Page files: what is written is read back, and a damaged file keeps the
// pages that came before the damage without reading past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PageFile.h"

namespace ttx {
namespace {

// A record whose rows are all distinct and not cleared, data rows included.
PageRecord MarkedRecord(uint8_t mark) {
  PageRecord record;
  // Each byte is mark plus its offset, wrapping at 256, so every row differs from its neighbours
  // and from other marks.
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(mark + i);
  return record;
}

PageFile ThreeSubPages() {
  PageFile file;
  file.Channel = 3;
  file.Magazine = 1;
  file.Page = 0x23;
  file.SubPage = 2;
  for (uint8_t mark : {10, 20, 30}) file.Pages.push_back(MarkedRecord(mark));
  return file;
}

std::vector<uint8_t> Written(const PageFile& file) {
  CMemoryByteSink sink;
  PageFileFault fault;
  EXPECT_TRUE(WritePageFile(file, sink, fault)) << fault.message;
  return sink.Bytes();
}

bool Read(const std::vector<uint8_t>& bytes, PageFile& file, PageFileFault& fault) {
  CMemoryByteSource source(bytes.data(), bytes.size());
  return ReadPageFile(source, file, fault);
}

TEST(PageFileTest, ThreeSubPagesRoundTripThroughTheHeaderAndDisplayRowsOnly) {
  const PageFile saved = ThreeSubPages();
  const std::vector<uint8_t> bytes = Written(saved);
  // An 8-byte file header, then one 1092-byte record per subpage.
  ASSERT_EQ(bytes.size(), 8u + 3u * 1092u);
  // The first four bytes are the record count, written as a 32-bit integer in host byte order.
  // Then come channel, magazine, page and subpage, one byte each.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{3, 0, 0, 0, 3, 1, 0x23, 2}));

  PageFile loaded;
  PageFileFault fault;
  ASSERT_TRUE(Read(bytes, loaded, fault)) << fault.message;
  EXPECT_EQ(loaded.Channel, 3);
  EXPECT_EQ(loaded.Magazine, 1);
  EXPECT_EQ(loaded.Page, 0x23);
  EXPECT_EQ(loaded.SubPage, 2);
  ASSERT_EQ(loaded.Pages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Only the first kPageFileRecordSize bytes of a record, the header and display rows, are
    // written and compared.
    EXPECT_EQ(std::memcmp(&loaded.Pages[i], &saved.Pages[i], kPageFileRecordSize), 0) << "record " << i;
    PageRecord cleared;
    ClearPageRecord(cleared);
    EXPECT_EQ(std::memcmp(loaded.Pages[i].Data1, cleared.Data1, kDataBlockSize), 0)
        << "rows a page file does not hold are cleared, record " << i;
  }
}

TEST(PageFileTest, DamagedFilesKeepThePagesBeforeTheDamage) {
  const std::vector<uint8_t> good = Written(ThreeSubPages());
  // Keeps a prefix of a good file, pads it with zeros to size, and overwrites the count. This lets
  // one header claim more or fewer records than follow it.
  auto withCount = [&](int32_t count, size_t size) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(std::min(size, good.size())));
    bytes.resize(size, 0);
    std::memcpy(bytes.data(), &count, sizeof count);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    PageFileError error;
    size_t pagesKept;
  };
  const Case cases[] = {
      {"empty file", {}, PageFileError::Cut, 0},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 7), PageFileError::Cut, 0},
      {"count 0", withCount(0, 8), PageFileError::None, 0},
      {"negative count", withCount(-5, 8), PageFileError::None, 0},
      {"second record cut", withCount(3, 8 + 1092 + 500), PageFileError::Cut, 1},
      {"count above the records", withCount(200, good.size()), PageFileError::Cut, 3},
      {"count below the records", withCount(2, good.size()), PageFileError::TrailingData, 2},
      {"count beyond any page", withCount(256, good.size()), PageFileError::TooManyPages, 0},
      {"count of a garbage file", withCount(0x7FFFFFFF, 64), PageFileError::TooManyPages, 0},
  };
  for (const Case& c : cases) {
    PageFile loaded;
    PageFileFault fault;
    // A read succeeds only when no error is reported. Count 0 and negative counts read as an empty
    // file.
    EXPECT_EQ(Read(c.bytes, loaded, fault), c.error == PageFileError::None) << c.name;
    EXPECT_EQ(fault.error, c.error) << c.name;
    // A message is given exactly when there is an error.
    EXPECT_EQ(fault.message.empty(), c.error == PageFileError::None) << c.name << ": " << fault.message;
    // Records read before the damage are kept. A count that is too large is refused before any
    // record is read, so it keeps none.
    EXPECT_EQ(loaded.Pages.size(), c.pagesKept) << c.name;
  }
}

TEST(PageFileTest, WritingMorePagesThanAFileHoldsWritesNothing) {
  PageFile file;
  file.Pages.resize(kPageFileMaxRecords + 1);
  CMemoryByteSink sink;
  PageFileFault fault;
  // The count is checked before any byte is written, so an oversized file leaves the sink empty.
  EXPECT_FALSE(WritePageFile(file, sink, fault));
  EXPECT_EQ(fault.error, PageFileError::TooManyPages);
  EXPECT_TRUE(sink.Bytes().empty());
}

}  // namespace
}  // namespace ttx
