// The cache file's writer and reader, and the station file-name rule.
//
// Implementation notes.  Integers are assembled byte by byte, so the code
// does not depend on the host's byte order.  The writer walks the tree twice
// with one routine: a dry run that only counts bytes and checks what the
// format cannot hold (so a refusal names the offset it would have reached and
// writes nothing), then the real run.  The reader keeps the exact offset of
// every byte it consumed and the place in the tree it is reading (magazine,
// page, subpage) only to word a fault; subtrees are built bottom-up and
// handed to their parent only when complete, so a fault simply drops what
// was read.
#include "CacheFile.h"

#include <new>
#include <utility>
#include <vector>

namespace ttx {
namespace {

std::string Hex2(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  text += kDigits[(value >> 4) & 0xF];
  text += kDigits[value & 0xF];
  return text;
}

// ---- Writer ----------------------------------------------------------------

class CWriter {
 public:
  CWriter(IByteSink* sink, CacheFileFault& fault) : m_sink(sink), m_fault(fault) {}

  // The whole channel record; with no sink, a dry run that only checks.
  bool Channel(const CChannelCache& cache) {
    for (int m = 0; m < kMagazines; ++m) {
      if (!Magazine(m, cache.Magazine(m))) return false;
    }
    return Put(&cache.AllServiceData()[0][0][0][0], kCacheFileServiceDataSize);
  }

 private:
  bool Magazine(int number, const CMagazineCache& magazine) {
    const size_t pages = magazine.PageArrayLength();
    if (pages > kCacheFileMaxPages) {
      return Fail(CacheFileError::PageArrayTooLong,
                  "magazine " + std::to_string(number) + ": page array length " + std::to_string(pages) +
                      " is more than " + std::to_string(kCacheFileMaxPages));
    }
    if (!PutU32(static_cast<uint32_t>(pages))) return false;
    for (size_t p = 0; p < pages; ++p) {
      const CPageCache* page = magazine.FindPage(static_cast<int>(p));
      if (!PutByte(page ? 1 : 0)) return false;
      if (page && !Page(number, static_cast<unsigned>(p), *page)) return false;
    }
    return Put(&magazine.Reserved()[0][0], kCacheFileReservedSize);
  }

  bool Page(int magazine, unsigned number, const CPageCache& page) {
    const size_t subPages = page.SubPageArrayLength();
    const uint8_t indexes[2] = {page.LowestIndex(), page.LastIndex()};
    if (!Put(indexes, sizeof indexes)) return false;
    if (subPages > kCacheFileMaxSubPages) {
      return Fail(CacheFileError::SubPageArrayTooLong,
                  "magazine " + std::to_string(magazine) + " page " + Hex2(number) +
                      ": subpage array length " + std::to_string(subPages) + " is more than " +
                      std::to_string(kCacheFileMaxSubPages));
    }
    if (!PutU32(static_cast<uint32_t>(subPages))) return false;
    for (size_t s = 0; s < subPages; ++s) {
      const CSubPageCache* subPage = page.SubPage(static_cast<int>(s));
      if (!PutByte(subPage ? 1 : 0)) return false;
      if (!subPage) continue;
      if (!Put(reinterpret_cast<const uint8_t*>(&subPage->Page()), sizeof(PageRecord)) || !PutU32(0)) {
        return false;
      }
    }
    return true;
  }

  bool PutByte(uint8_t value) { return Put(&value, 1); }

  bool PutU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Put(bytes, sizeof bytes);
  }

  bool Put(const uint8_t* data, size_t size) {
    if (m_sink && !m_sink->Write(data, size)) {
      return Fail(CacheFileError::WriteFailed, "writing " + std::to_string(size) + " bytes failed");
    }
    m_offset += size;
    return true;
  }

  bool Fail(CacheFileError error, const std::string& detail) {
    m_fault = {error, m_offset, "offset " + std::to_string(m_offset) + ": " + detail};
    return false;
  }

  IByteSink* m_sink;  // null: dry run
  CacheFileFault& m_fault;
  uint64_t m_offset = 0;  // bytes written (or counted) so far
};

// ---- Reader ----------------------------------------------------------------

class CReader {
 public:
  CReader(IByteSource& source, CacheFileFault& fault) : m_source(source), m_fault(fault) {}

  // The whole file.  MAY throw std::bad_alloc.
  std::unique_ptr<CChannelCache> Channel() {
    auto cache = std::make_unique<CChannelCache>();
    for (m_magazine = 0; m_magazine < kMagazines; ++m_magazine) {
      if (!Magazine(cache->Magazine(m_magazine))) return nullptr;
    }
    m_magazine = -1;
    if (!Bytes(&cache->AllServiceData()[0][0][0][0], kCacheFileServiceDataSize, "service-data rows")) {
      return nullptr;
    }
    if (!AtEnd()) return nullptr;
    return cache;
  }

 private:
  bool Magazine(CMagazineCache& magazine) {
    const uint64_t at = m_offset;
    uint32_t length;
    if (!U32(length, "page array length")) return false;
    if (length > kCacheFileMaxPages) {
      return Fail(CacheFileError::PageArrayTooLong, at,
                  "page array length " + std::to_string(length) + " is more than " +
                      std::to_string(kCacheFileMaxPages));
    }
    std::vector<std::unique_ptr<CPageCache>> pages(length);
    for (m_page = 0; m_page < static_cast<int>(length); ++m_page) {
      bool present = false;
      if (!Flag(present, "page entry flag")) return false;
      if (!present) continue;
      pages[m_page] = Page();
      if (!pages[m_page]) return false;
    }
    m_page = -1;
    if (!ZeroBytes(kCacheFileReservedSize, "reserved rows")) return false;
    magazine.Load(std::move(pages));
    return true;
  }

  std::unique_ptr<CPageCache> Page() {
    uint8_t indexes[2];  // lowest index ever created, last index stored (not kept)
    if (!Bytes(indexes, sizeof indexes, "lowest and last subpage index")) return nullptr;
    const uint64_t at = m_offset;
    uint32_t length;
    if (!U32(length, "subpage array length")) return nullptr;
    if (length > kCacheFileMaxSubPages) {
      Fail(CacheFileError::SubPageArrayTooLong, at,
           "subpage array length " + std::to_string(length) + " is more than " +
               std::to_string(kCacheFileMaxSubPages));
      return nullptr;
    }
    std::vector<std::unique_ptr<CSubPageCache>> subPages(length);
    PageRecord record;
    for (m_subPage = 0; m_subPage < static_cast<int>(length); ++m_subPage) {
      bool present = false;
      if (!Flag(present, "subpage entry flag")) return nullptr;
      if (!present) continue;
      if (!Bytes(reinterpret_cast<uint8_t*>(&record), sizeof record, "subpage record") ||
          !ZeroBytes(4, "subpage reserved word")) {
        return nullptr;
      }
      subPages[m_subPage] = std::make_unique<CSubPageCache>();
      subPages[m_subPage]->Load(record);
    }
    m_subPage = -1;
    auto page = std::make_unique<CPageCache>();
    page->Load(indexes[0], std::move(subPages));
    return page;
  }

  bool Flag(bool& present, const char* field) {
    const uint64_t at = m_offset;
    uint8_t flag;
    if (!Bytes(&flag, 1, field)) return false;
    if (flag > 1) {
      return Fail(CacheFileError::BadEntryFlag, at,
                  std::string(field) + " is " + Hex2(flag) + ", not 0 or 1");
    }
    present = flag == 1;
    return true;
  }

  bool U32(uint32_t& value, const char* field) {
    uint8_t bytes[4];
    if (!Bytes(bytes, sizeof bytes, field)) return false;
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
  }

  // Reads `size` (at most 672) reserved bytes; faults at the first that is
  // not 0.
  bool ZeroBytes(size_t size, const char* field) {
    uint8_t bytes[kCacheFileReservedSize];
    const uint64_t at = m_offset;
    if (!Bytes(bytes, size, field)) return false;
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] != 0) {
        return Fail(CacheFileError::ReservedNotZero, at + i,
                    std::string(field) + ": byte " + std::to_string(i) + " is " + Hex2(bytes[i]) +
                        ", not 0");
      }
    }
    return true;
  }

  // Exactly `size` bytes into `data`, however the source splits them.
  bool Bytes(uint8_t* data, size_t size, const char* field) {
    const uint64_t at = m_offset;
    size_t have = 0;
    while (have < size) {
      size_t got = 0;
      const bool ok = m_source.Read(data + have, size - have, &got);
      have += got < size - have ? got : size - have;
      if (!ok) return Fail(CacheFileError::ReadFailed, at, std::string("reading the ") + field + " failed");
      if (got == 0) {
        return Fail(CacheFileError::Cut, at,
                    std::string("the file ends inside the ") + field + " (" + std::to_string(have) +
                        " of " + std::to_string(size) + " bytes)");
      }
    }
    m_offset += size;
    return true;
  }

  bool AtEnd() {
    uint8_t extra;
    size_t got = 0;
    if (!m_source.Read(&extra, 1, &got)) {
      return Fail(CacheFileError::ReadFailed, m_offset, "reading past the channel record failed");
    }
    if (got == 0) return true;
    return Fail(CacheFileError::TrailingData, m_offset, "bytes follow the channel record");
  }

  // "magazine 1 page 0x02 subpage 3: " for the place being read.
  std::string Place() const {
    std::string place;
    if (m_magazine >= 0) place += "magazine " + std::to_string(m_magazine);
    if (m_page >= 0) place += " page " + Hex2(static_cast<unsigned>(m_page));
    if (m_subPage >= 0) place += " subpage " + std::to_string(m_subPage);
    return place.empty() ? place : place + ": ";
  }

  bool Fail(CacheFileError error, uint64_t offset, const std::string& detail) {
    m_fault = {error, offset, "offset " + std::to_string(offset) + ": " + Place() + detail};
    return false;
  }

  IByteSource& m_source;
  CacheFileFault& m_fault;
  uint64_t m_offset = 0;  // bytes consumed so far
  int m_magazine = -1;    // where the reader is, for faults; -1 outside
  int m_page = -1;
  int m_subPage = -1;
};

// ---- File names --------------------------------------------------------------

constexpr size_t kMaxFileNameLength = 255;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// Windows takes the part before the first dot, without trailing spaces, as
// a device when it is one of the reserved names: "nul", "Con .txt" and
// "LPT1.ttc" all open devices, never files.
bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsUpper(base, device)) return true;
  }
  if (base.size() != 4 || !(EqualsUpper(base.substr(0, 3), "COM") || EqualsUpper(base.substr(0, 3), "LPT"))) {
    return false;
  }
  const uint8_t digit = static_cast<uint8_t>(base[3]);
  // Superscript one, two and three of code page 1252 count as digits too.
  return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

const char* CacheFileErrorName(CacheFileError error) {
  switch (error) {
    case CacheFileError::None:
      return "None";
    case CacheFileError::Cut:
      return "Cut";
    case CacheFileError::PageArrayTooLong:
      return "PageArrayTooLong";
    case CacheFileError::SubPageArrayTooLong:
      return "SubPageArrayTooLong";
    case CacheFileError::BadEntryFlag:
      return "BadEntryFlag";
    case CacheFileError::ReservedNotZero:
      return "ReservedNotZero";
    case CacheFileError::TrailingData:
      return "TrailingData";
    case CacheFileError::ReadFailed:
      return "ReadFailed";
    case CacheFileError::WriteFailed:
      return "WriteFailed";
    case CacheFileError::OutOfMemory:
      return "OutOfMemory";
    case CacheFileError::NoCache:
      return "NoCache";
    case CacheFileError::NoSink:
      return "NoSink";
  }
  return "?";
}

bool WriteCacheFile(const CChannelCache& cache, IByteSink& sink, CacheFileFault& fault) {
  fault = {};
  try {
    return CWriter(nullptr, fault).Channel(cache) && CWriter(&sink, fault).Channel(cache);
  } catch (const std::bad_alloc&) {  // only wording a fault allocates
    fault = {CacheFileError::OutOfMemory, 0, "out of memory"};
    return false;
  }
}

std::unique_ptr<CChannelCache> ReadCacheFile(IByteSource& source, CacheFileFault& fault) {
  fault = {};
  CReader reader(source, fault);
  try {
    return reader.Channel();
  } catch (const std::bad_alloc&) {
    fault = {CacheFileError::OutOfMemory, 0, "out of memory"};  // short enough to need no allocation
    return nullptr;
  }
}

std::optional<std::string> CacheFileName(std::string_view stationName) {
  if (stationName.empty()) return std::nullopt;
  for (const char c : stationName) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return std::nullopt;
  }
  // Trailing dots and spaces need no care: the file name always ends in the
  // extension, so Windows strips nothing from it, and "." or ".." become the
  // plain names "..ttc" and "...ttc" inside the folder.
  if (IsDeviceName(stationName)) return std::nullopt;
  if (stationName.size() + sizeof kCacheFileExtension - 1 > kMaxFileNameLength) return std::nullopt;
  return std::string(stationName) + kCacheFileExtension;
}

}  // namespace ttx
