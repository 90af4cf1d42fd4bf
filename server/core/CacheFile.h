// The cache file (.ttc): one station's CChannelCache in its store form, as
// SaveCache writes it when the cache stops, and the reader that takes such a
// file back into a cache tree.  Also the rule that turns a station name into
// the name of its cache file.
//
// Format (all integers little-endian, no archive header, class tags or
// schema numbers; the whole file is one channel record):
//   channel   8 magazine records (magazines 0-7), then the 256 service-data
//             rows of 42 bytes (10752 bytes) by packet 30-31, magazine 0-7,
//             designation code 0-15
//   magazine  u32 n: length of the page array (at most 256), then n entries
//             for page numbers 0 to n-1, each a byte 1 and a page record or a
//             byte 0; then the 16 reserved rows of 42 bytes (672 zero bytes)
//   page      lowest subpage index ever created (byte, 255 when none), last
//             subpage index stored (byte), u32 m: length of the subpage array
//             (at most 255), then m entries for indexes 0 to m-1, each a byte
//             1 and a subpage record or a byte 0
//   subpage   the 3108-byte page record, then a reserved u32 written as 0
// Sink lists and valid flags are not stored.  A cache without a single page
// is the smallest file: 8 x (4 + 672) + 10752 = 16160 bytes.
//
// Reading trusts nothing in the file.  It refuses, with the byte offset of
// the field at fault and what is wrong with it: a file that ends anywhere
// before the channel record is complete, a page array longer than 256 or a
// subpage array longer than 255, an entry flag other than 0 and 1, reserved
// bytes that are not 0 (the writer never writes anything else there, so such
// a file is not one of ours), and bytes after the channel record.  Every
// length is bounded before anything is allocated, and an object is allocated
// only once the bytes that make it have arrived, so memory grows with the
// file, never with what a length field claims.  What is read back: every
// subpage valid, every page with the lowest index of the file and last index
// 0, missing entries as empty slots, sink lists empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ChannelCache.h"
#include "DumpFile.h"

namespace ttx {

inline constexpr char kCacheFileExtension[] = ".ttc";
inline constexpr uint32_t kCacheFileMaxPages = 256;     // page numbers are bytes
inline constexpr uint32_t kCacheFileMaxSubPages = 255;  // the slot count of a page is a byte
inline constexpr size_t kCacheFileReservedSize = 16 * kPacketSize;  // per magazine
inline constexpr size_t kCacheFileServiceDataSize = 2 * kMagazines * 16 * kPacketSize;
inline constexpr size_t kCacheFileSubPageSize = sizeof(PageRecord) + 4;
inline constexpr size_t kCacheFileEmptySize = kMagazines * (4 + kCacheFileReservedSize) + kCacheFileServiceDataSize;
static_assert(kCacheFileReservedSize == 672 && kCacheFileServiceDataSize == 10752);
static_assert(kCacheFileSubPageSize == 3112 && kCacheFileEmptySize == 16160);

enum class CacheFileError : uint8_t {
  None,
  Cut,                  // the file ends before the channel record is complete
  PageArrayTooLong,     // a magazine's page array is longer than 256
  SubPageArrayTooLong,  // a page's subpage array is longer than 255
  BadEntryFlag,         // a page or subpage entry flag that is neither 0 nor 1
  ReservedNotZero,      // a reserved row or word holds something other than 0
  TrailingData,         // bytes follow the channel record
  ReadFailed,           // the byte source failed
  WriteFailed,          // the byte sink failed
  OutOfMemory,          // the tree could not be allocated
  NoCache,              // (engine) the station has no cache to save
  NoSink,               // (engine) there was no file to save to
};

// The name of the enumerator, for logs and test output.
const char* CacheFileErrorName(CacheFileError error);

// What went wrong and where: `offset` is the byte offset of the field at
// fault (for Cut the field the file ends in, for ReservedNotZero the first
// byte that is not 0, for TrailingData the first byte after the record, for
// the writer the field whose write failed or could not be made; 0 for
// OutOfMemory and the engine's NoCache and NoSink); `message` says it in
// words, starting with that place ("offset 16170: magazine 1 page 0x02:
// subpage array length 300 is more than 255").
struct CacheFileFault {
  CacheFileError error = CacheFileError::None;
  uint64_t offset = 0;
  std::string message;
};

// Writes `cache` as a cache file to `sink`, which starts empty.  A tree the
// format cannot hold (a subpage array longer than 255) is refused before
// anything is written.  false, with `fault` set, on refusal or when the sink
// fails; the sink then holds a cut file.  The caller MUST keep the tree from
// changing meanwhile (the engine holds its cache lock).
bool WriteCacheFile(const CChannelCache& cache, IByteSink& sink, CacheFileFault& fault);

// Reads one cache file from `source`, which stands at its first byte, up to
// its end.  Returns the station's cache, or null with `fault` set; nothing
// read from a refused file survives.
std::unique_ptr<CChannelCache> ReadCacheFile(IByteSource& source, CacheFileFault& fault);

// The file name of a station's cache file inside the cache directory,
// "<name>.ttc", when `stationName` (8-bit characters of the system code page)
// is safe as a single file name component there; none when it is empty
// (a station without a name has no file of its own), contains
// \ / : * ? " < > | or a control character (0x00-0x1F, 0x7F), is a Windows device name (CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, and COM and LPT with the
// superscript digits 1-3 of code page 1252; in any case, also followed by
// spaces or an extension), or makes a file name longer than 255 characters.
// Names ending in dots or spaces are kept as they are ("BBC1   " from a tuner
// that pads its names gives "BBC1   .ttc"): followed by the extension they
// stay in the folder and name one file.
std::optional<std::string> CacheFileName(std::string_view stationName);

}  // namespace ttx
