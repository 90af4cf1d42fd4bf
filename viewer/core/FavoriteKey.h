// IFavoriteKey: the part of a registry key the favourites tree reads and
// writes, so that the tree's loading and saving run against the registry in
// the viewer and against a key in memory in tests.  Portable.
//
// Names are the registry's own (UTF-16 on Windows), of any length the
// registry allows; a value is its type number and its bytes as stored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ttx {

inline constexpr uint32_t kRegistryDword = 4;  // REG_DWORD

struct FavoriteValue {
  std::wstring Name;
  uint32_t Type = kRegistryDword;
  std::vector<uint8_t> Data;

  bool operator==(const FavoriteValue&) const = default;
};

class IFavoriteKey {
 public:
  virtual ~IFavoriteKey() = default;

  // The names of the key's values and subkeys in the registry's order.  A
  // name that cannot be read is left out.
  virtual std::vector<std::wstring> ValueNames() = 0;
  virtual std::vector<std::wstring> SubkeyNames() = 0;
  // The value `name`; nothing when it is missing or cannot be read.
  virtual std::optional<FavoriteValue> ReadValue(const std::wstring& name) = 0;
  // Sets a value (replacing one of the same name); false when it fails.
  virtual bool WriteValue(const FavoriteValue& value) = 0;
  // The subkey `name`, opened to read and write; null when it cannot be.
  virtual std::unique_ptr<IFavoriteKey> OpenSubkey(const std::wstring& name) = 0;
  // The subkey `name`, created when missing; null when it cannot be.
  virtual std::unique_ptr<IFavoriteKey> CreateSubkey(const std::wstring& name) = 0;
};

}  // namespace ttx
