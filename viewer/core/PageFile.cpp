/*
 * Reads and writes page files: an eight-byte header of count and page address, then fixed-size
 * records copied straight from and into the bytes of each PageRecord. Reading checks the count
 * against the limit, requires every record to be complete and requires the source to end after the
 * last one. Writing refuses an oversized list before any byte goes out. Each failure fills a
 * PageFileFault through Fail and returns false.
 */
#include "PageFile.h"

#include <array>

namespace ttx {

namespace {

bool Fail(PageFileFault& fault, PageFileError error, std::string message) {
  fault = {error, std::move(message)};
  return false;
}

// The value is little-endian, assembled unsigned and then cast, so the bytes FF FF FF FF give -1,
// which the read loop treats as no records.
int32_t ReadInt32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                              uint32_t{bytes[3]} << 24);
}

// One-based for the user: index 2 of 5 reads "page 3 of 5".
std::string PagesOf(size_t index, int32_t count) {
  return "page " + std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

bool ReadPageFile(IByteSource& source, PageFile& file, PageFileFault& fault) {
  // Reset first so that nothing of a previous read survives a fault.
  file = {};
  fault = {};
  std::array<uint8_t, kPageFileHeaderSize> header{};
  size_t got = 0;
  if (!ReadFully(source, header.data(), header.size(), &got))
    return Fail(fault, PageFileError::ReadFailed, "cannot be read");
  if (got < header.size()) return Fail(fault, PageFileError::Cut, "is too short to be a page file");
  const int32_t count = ReadInt32(header.data());
  if (count > kPageFileMaxRecords)
    return Fail(fault, PageFileError::TooManyPages,
                "announces " + std::to_string(count) + " pages; a page file holds at most " +
                    std::to_string(kPageFileMaxRecords));
  file.Channel = header[4];
  file.Magazine = header[5];
  file.Page = header[6];
  file.SubPage = header[7];

  for (int32_t i = 0; i < count; ++i) {
    PageRecord record;
    // Only the first kPageFileRecordSize bytes are read in; clearing keeps the rows after them
    // empty.
    ClearPageRecord(record);
    if (!ReadFully(source, reinterpret_cast<uint8_t*>(&record), kPageFileRecordSize, &got))
      return Fail(fault, PageFileError::ReadFailed, "cannot be read at " + PagesOf(i, count));
    if (got < kPageFileRecordSize) return Fail(fault, PageFileError::Cut, "ends inside " + PagesOf(i, count));
    file.Pages.push_back(record);
  }
  uint8_t extra = 0;
  // A one-byte read that returns nothing marks the end; any byte it finds is trailing data.
  if (!ReadFully(source, &extra, 1, &got)) return Fail(fault, PageFileError::ReadFailed, "cannot be read");
  if (got != 0) return Fail(fault, PageFileError::TrailingData, "has more bytes after its last page");
  return true;
}

bool WritePageFile(const PageFile& file, IByteSink& sink, PageFileFault& fault) {
  fault = {};
  if (file.Pages.size() > static_cast<size_t>(kPageFileMaxRecords))
    return Fail(fault, PageFileError::TooManyPages,
                "cannot hold " + std::to_string(file.Pages.size()) + " pages");
  const auto count = static_cast<uint32_t>(file.Pages.size());
  const std::array<uint8_t, kPageFileHeaderSize> header{
      static_cast<uint8_t>(count),       static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
      static_cast<uint8_t>(count >> 24), file.Channel,                     file.Magazine,
      file.Page,                         file.SubPage};
  if (!sink.Write(header.data(), header.size())) return Fail(fault, PageFileError::WriteFailed, "cannot be written");
  for (const PageRecord& record : file.Pages) {
    if (!sink.Write(reinterpret_cast<const uint8_t*>(&record), kPageFileRecordSize))
      return Fail(fault, PageFileError::WriteFailed, "cannot be written");
  }
  return true;
}

}  // namespace ttx
