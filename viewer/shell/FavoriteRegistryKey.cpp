// The favourites tree's registry key.
#include "FavoriteRegistryKey.h"

namespace ttx::shell {

namespace {

// Every key is opened for both reading and writing, so one handle serves enumeration and rewriting
// alike.
constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;
constexpr int kAttempts = 3;  // a value may grow between sizing and reading it

enum class NameKind { kValue, kSubkey };

// The names of one kind at every index; a name that cannot be read (it
// changed while we read) is left out.
std::vector<std::wstring> EnumerateNames(HKEY key, NameKind kind) {
  // RegQueryInfoKeyW gives the counts and the longest name lengths; those lengths exclude the
  // terminator, hence the +1 in the buffer size.
  DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValue = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestValue,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return {};
  const DWORD count = kind == NameKind::kValue ? values : subkeys;
  std::vector<wchar_t> buffer((kind == NameKind::kValue ? longestValue : longestSubkey) + 1);
  std::vector<std::wstring> names;
  for (DWORD index = 0; index < count; ++index) {
    // The length is reset on every pass because each call overwrites it with the name's length
    // without its terminator.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LSTATUS status =
        kind == NameKind::kValue
            ? RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr)
            : RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    // A skipped index leaves the list shorter than the count reported.
    if (status == ERROR_SUCCESS) names.emplace_back(buffer.data(), length);
  }
  return names;
}

}  // namespace

std::unique_ptr<CFavoriteRegistryKey> CFavoriteRegistryKey::Open(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  // Open fails when the key is missing.
  if (RegOpenKeyExW(parent, path.c_str(), 0, kAccess, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<CFavoriteRegistryKey>(key);
}

std::unique_ptr<CFavoriteRegistryKey> CFavoriteRegistryKey::Create(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  // RegCreateKeyExW opens the key when it already exists, so Create does not fail merely because
  // the key is there.
  if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, kAccess, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<CFavoriteRegistryKey>(key);
}

std::vector<std::wstring> CFavoriteRegistryKey::ValueNames() { return EnumerateNames(m_key, NameKind::kValue); }

std::vector<std::wstring> CFavoriteRegistryKey::SubkeyNames() { return EnumerateNames(m_key, NameKind::kSubkey); }

std::optional<FavoriteValue> CFavoriteRegistryKey::ReadValue(const std::wstring& name) {
  // The type stays 0 until a read succeeds.
  FavoriteValue value{name, 0, {}};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    DWORD type = 0, size = 0;
    // A first call with no buffer gets the current size, and the second call reads into a buffer
    // of that size.
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    value.Data.resize(size);
    const LSTATUS status = RegQueryValueExW(m_key, name.c_str(), nullptr, &type, value.Data.data(), &size);
    // ERROR_MORE_DATA means the value grew between the two calls; another pass sizes it again, and
    // after three passes the result is nullopt.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.Type = type;
    // The buffer is shrunk to the size actually written, in case the value got smaller between the
    // calls.
    value.Data.resize(size);
    return value;
  }
  return std::nullopt;
}

bool CFavoriteRegistryKey::WriteValue(const FavoriteValue& value) {
  // The stored type and bytes are written exactly as held, so a value read by ReadValue is written
  // back unchanged.
  return RegSetValueExW(m_key, value.Name.c_str(), 0, value.Type, value.Data.data(),
                        static_cast<DWORD>(value.Data.size())) == ERROR_SUCCESS;
}

// A subkey gets the same read-write access as this key, and null is returned when it cannot be
// opened or created.
std::unique_ptr<IFavoriteKey> CFavoriteRegistryKey::OpenSubkey(const std::wstring& name) { return Open(m_key, name); }

std::unique_ptr<IFavoriteKey> CFavoriteRegistryKey::CreateSubkey(const std::wstring& name) {
  return Create(m_key, name);
}

}  // namespace ttx::shell
