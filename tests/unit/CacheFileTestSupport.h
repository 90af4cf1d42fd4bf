// Shared by the cache-file tests: cache files assembled field by field,
// independently of the writer, and byte comparisons that say where they
// differ.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "PageRecord.h"

namespace ttxtest {

using Bytes = std::vector<uint8_t>;

// A cache file built field by field.  Each call appends one field as the
// format names them (an entry flag, a length, the two index bytes of a page,
// a subpage record, a reserved word, a magazine's reserved rows, the
// service-data rows) and remembers where it starts.
class FileBytes {
 public:
  FileBytes& U32(uint32_t value) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Field(le, sizeof le);
  }
  FileBytes& Flag(uint8_t flag) { return Field(&flag, 1); }
  FileBytes& Indexes(uint8_t lowest, uint8_t last) {
    const uint8_t both[2] = {lowest, last};
    return Field(both, sizeof both);
  }
  FileBytes& Record(const ttx::PageRecord& record) {
    return Field(reinterpret_cast<const uint8_t*>(&record), sizeof record);
  }
  FileBytes& Word(uint32_t value) { return U32(value); }
  FileBytes& ReservedRows() { return Raw(Bytes(672, 0)); }
  FileBytes& EmptyMagazine() { return U32(0).ReservedRows(); }

  struct ServiceRowAt {
    int packet, magazine, code;
    Packet row;
  };
  // The 256 service-data rows, zero except those given.
  FileBytes& ServiceData(const std::vector<ServiceRowAt>& rows) {
    Bytes block(2 * 8 * 16 * ttx::kPacketSize, 0);
    for (const ServiceRowAt& r : rows) {
      const size_t at = static_cast<size_t>(((r.packet - 30) * 8 + r.magazine) * 16 + r.code) * ttx::kPacketSize;
      std::copy(r.row.begin(), r.row.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return Raw(block);
  }
  FileBytes& Raw(const Bytes& field) { return Field(field.data(), field.size()); }

  size_t Size() const { return bytes.size(); }

  // Where the field holding byte `offset` starts (the last field for an
  // offset at or past the end).
  size_t FieldStart(size_t offset) const {
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    return after == starts.begin() ? 0 : *(after - 1);
  }

  Bytes bytes;
  std::vector<size_t> starts;  // of every field, ascending

 private:
  FileBytes& Field(const uint8_t* data, size_t size) {
    starts.push_back(bytes.size());
    bytes.insert(bytes.end(), data, data + size);
    return *this;
  }
};

// "" when equal, else the first offset where they differ and how.
inline std::string FirstDifference(const Bytes& got, const Bytes& want) {
  const size_t common = std::min(got.size(), want.size());
  for (size_t i = 0; i < common; ++i) {
    if (got[i] != want[i]) {
      return "offset " + std::to_string(i) + ": got " + std::to_string(got[i]) + ", want " +
             std::to_string(want[i]);
    }
  }
  if (got.size() != want.size()) {
    return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size());
  }
  return "";
}

// A well-formed cache file with the last-index byte of every page set to 0:
// what writing back a file that was read gives.  Walks the layout itself.
inline Bytes ZeroLastIndexes(Bytes file) {
  size_t at = 0;
  auto u32 = [&] {
    const uint32_t value = static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
                           static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
    at += 4;
    return value;
  };
  for (int magazine = 0; magazine < 8; ++magazine) {
    const uint32_t pages = u32();
    for (uint32_t p = 0; p < pages; ++p) {
      if (file[at++] == 0) continue;
      file[at + 1] = 0;
      at += 2;
      const uint32_t subPages = u32();
      for (uint32_t s = 0; s < subPages; ++s) {
        if (file[at++] != 0) at += sizeof(ttx::PageRecord) + 4;
      }
    }
    at += 672;
  }
  return file;
}

}  // namespace ttxtest
