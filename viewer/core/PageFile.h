// Page files (".tt2"): every subpage of one page as the viewer saves it, so
// that it can be shown again later without the broadcast.  Little-endian, no
// padding: a signed 32-bit count, the channel's low byte, magazine, page and
// the subpage shown when saved, then count records of 1092 bytes each, the
// header row and the 25 display rows of a page record, in subpage order.
// The other rows of a record (X/26, FastText, data rows) are not stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DumpFile.h"
#include "PageRecord.h"

namespace ttx {

inline constexpr char kPageFileExtension[] = "tt2";
inline constexpr size_t kPageFileHeaderSize = 8;
inline constexpr size_t kPageFileRecordSize = kDataBlockOffset;  // header + display rows
static_assert(kPageFileRecordSize == 1092);
// The server numbers subpages with a byte, so no saved page has more.
inline constexpr int32_t kPageFileMaxRecords = 255;

struct PageFile {
  uint8_t Channel = 0;  // the low byte of the saved page's station
  uint8_t Magazine = 0;
  uint8_t Page = 0;
  uint8_t SubPage = 0;
  std::vector<PageRecord> Pages;  // rows a file does not hold are cleared
};

enum class PageFileError : uint8_t {
  None,
  Cut,           // the file ends inside its header or inside a record
  TooManyPages,  // the count is above kPageFileMaxRecords
  TrailingData,  // bytes follow the last record
  ReadFailed,
  WriteFailed,
};

// What went wrong, in words that can be shown to the user after the file's
// name ("ends inside page 3 of 5").
struct PageFileFault {
  PageFileError error = PageFileError::None;
  std::string message;
};

// Reads a page file from `source` up to its end.  A count of 0 or less is
// an empty file.  On a fault `file` still holds the complete records that
// came before it, so a cut file shows what it has.
bool ReadPageFile(IByteSource& source, PageFile& file, PageFileFault& fault);

// Writes `file` with its count taken from its records.  More records than
// a page file may hold are refused before anything is written.
bool WritePageFile(const PageFile& file, IByteSink& sink, PageFileFault& fault);

}  // namespace ttx
