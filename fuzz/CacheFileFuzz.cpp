// Fuzzes the cache-file reader with arbitrary files: it must build a tree or
// refuse the file with a named fault, never touching memory outside its
// buffers.  A file it reads back cleanly is written back and must give the
// same bytes, except that every page's last index comes back as 0 (the
// reader starts every page with last index 0).
//
// A file is accepted only when at least 16160 bytes have exactly the right
// structure, which random mutation rarely finds.  So each input is also read
// with zeros appended: zeros complete whatever the input leaves open (empty
// entries, empty magazines, zero reserved rows and service data), the reader
// stops with TrailingData where that channel record ends, and the file up to
// there goes through the same round trip.
#include "CacheFile.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kMaxInput = 1 << 20;
// Zeros enough to finish any open structure: the rest of a subpage record,
// the remaining subpage and page flags, a magazine's reserved rows, seven
// empty magazines and the service data.
constexpr size_t kPadding = ttx::kCacheFileSubPageSize + 256 + 256 + ttx::kCacheFileEmptySize + 64;

// Checks that cannot compile out.
void Require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

// `file` (accepted by the reader, so well formed) with the last index of
// every page set to 0.  Walks the layout independently of the reader.
std::vector<uint8_t> ZeroLastIndexes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  size_t at = 0;
  auto need = [&](size_t bytes) { Require(at + bytes <= file.size(), "accepted file is well formed"); };
  auto u32 = [&] {
    need(4);
    const uint32_t value = static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
                           static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
    at += 4;
    return value;
  };
  for (int magazine = 0; magazine < ttx::kMagazines; ++magazine) {
    const uint32_t pages = u32();
    Require(pages <= ttx::kCacheFileMaxPages, "accepted page array fits");
    for (uint32_t p = 0; p < pages; ++p) {
      need(1);
      if (file[at++] == 0) continue;
      need(2);
      file[at + 1] = 0;
      at += 2;
      const uint32_t subPages = u32();
      Require(subPages <= ttx::kCacheFileMaxSubPages, "accepted subpage array fits");
      for (uint32_t s = 0; s < subPages; ++s) {
        need(1);
        if (file[at++] != 0) at += ttx::kCacheFileSubPageSize;
      }
    }
    at += ttx::kCacheFileReservedSize;
  }
  Require(at + ttx::kCacheFileServiceDataSize == file.size(), "accepted file ends after the service data");
  return file;
}

// Returns whether the reader accepted the file.
bool RoundTrip(const uint8_t* data, size_t size) {
  ttx::CMemoryByteSource source(data, size);
  ttx::CacheFileFault fault;
  const std::unique_ptr<ttx::CChannelCache> cache = ttx::ReadCacheFile(source, fault);
  if (!cache) {
    Require(fault.error != ttx::CacheFileError::None, "refusal named");
    Require(!fault.message.empty(), "refusal described");
    Require(fault.offset <= size, "refusal inside the file");
    return false;
  }
  Require(fault.error == ttx::CacheFileError::None, "no fault on success");
  ttx::CMemoryByteSink copy;
  Require(ttx::WriteCacheFile(*cache, copy, fault), "read tree written");
  Require(copy.Bytes() == ZeroLastIndexes(data, size), "written back to the same bytes");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  RoundTrip(data, size);

  std::vector<uint8_t> padded(data, data + size);
  padded.resize(size + kPadding, 0);
  ttx::CMemoryByteSource source(padded.data(), padded.size());
  ttx::CacheFileFault fault;
  if (ttx::ReadCacheFile(source, fault) == nullptr && fault.error == ttx::CacheFileError::TrailingData) {
    const size_t recordSize = static_cast<size_t>(fault.offset);
    Require(recordSize >= ttx::kCacheFileEmptySize && recordSize <= padded.size(), "record end inside the bytes");
    Require(RoundTrip(padded.data(), recordSize), "the record before the trailing bytes reads alone");
  }
  return 0;
}
