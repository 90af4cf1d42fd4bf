// What an installation leaves on a machine (see InstallFootprint.h).
#include "InstallFootprint.h"

#include <algorithm>
#include <iterator>

namespace ttxtest {

// Adds a folder's own line before walking into it, depth first; because the set sorts its lines,
// the order of the walk does not matter. A folder that cannot be searched adds nothing.
void AddFolderFootprint(const std::wstring& folder, Footprint& footprint) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // FindFirstFileW also lists the "." and ".." entries, and following them would recurse without
    // end.
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      footprint.insert(L"folder " + path);
      AddFolderFootprint(path, footprint);
    } else {
      // The size comes in two 32-bit halves; for example, high 1 and low 16 give 4294967312 bytes.
      const ULONGLONG size = (ULONGLONG{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
      footprint.insert(L"file " + path + L" (" + std::to_wstring(size) + L" bytes)");
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

namespace {

// Strings are shown as text only when their byte count is a whole number of wide characters; any
// other count falls through to the hex form.
std::wstring ValueText(DWORD type, const std::vector<BYTE>& data) {
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % sizeof(wchar_t) == 0) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return L"\"" + text + L"\"";
  }
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    return std::to_wstring(*reinterpret_cast<const DWORD*>(data.data()));
  }
  // The fallback writes each byte as two lowercase hex digits, high nibble first; for example,
  // type 3 with bytes 0x0A 0xFF gives "type 3 hex:0aff".
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text = L"type " + std::to_wstring(type) + L" hex:";
  for (BYTE byte : data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

void AddKeyFootprint(HKEY key, const std::wstring& path, Footprint& footprint) {
  footprint.insert(L"key " + path);
  DWORD subKeys = 0, longestSubKey = 0, values = 0, longestName = 0, longestData = 0;
  // When the key cannot be queried, only its "key" line is kept.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestSubKey, nullptr, &values, &longestName,
                       &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // One buffer serves both value names and subkey names, sized to the longer of the two plus one
  // for the terminating null, which the queried lengths leave out.
  std::vector<wchar_t> name(std::max(longestSubKey, longestName) + 1);
  std::vector<BYTE> data(longestData);
  for (DWORD index = 0; index < values; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    // A value that fails to enumerate is left out rather than ending the walk.
    if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
      continue;
    // Only the first dataSize bytes belong to this value; the rest of the buffer may still hold
    // bytes of a longer earlier value.
    const std::vector<BYTE> stored(data.begin(), data.begin() + dataSize);
    footprint.insert(L"value " + path + L" [" + std::wstring(name.data(), nameLength) + L"] = " +
                     ValueText(type, stored));
  }
  for (DWORD index = 0; index < subKeys; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      continue;
    const std::wstring subKeyName(name.data(), nameLength);
    HKEY subKey = nullptr;
    // A subkey that cannot be opened still gets a line, marked unreadable, so its presence shows
    // in a comparison.
    if (RegOpenKeyExW(key, subKeyName.c_str(), 0, KEY_READ, &subKey) != ERROR_SUCCESS) {
      footprint.insert(L"key " + path + L"\\" + subKeyName + L" (unreadable)");
      continue;
    }
    AddKeyFootprint(subKey, path + L"\\" + subKeyName, footprint);
    RegCloseKey(subKey);
  }
}

}  // namespace

void AddRegistryFootprint(const RegistryRoot& root, Footprint& footprint) {
  HKEY key = nullptr;
  // A root key that does not exist or cannot be opened adds nothing.
  if (RegOpenKeyExW(root.hive, root.subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  AddKeyFootprint(key, std::wstring(root.hiveName) + L"\\" + root.subKey, footprint);
  RegCloseKey(key);
}

std::vector<std::wstring> LinesAdded(const Footprint& earlier, const Footprint& later) {
  std::vector<std::wstring> added;
  // std::set_difference needs both ranges sorted; std::set keeps its lines in order, so the result
  // comes out sorted too.
  std::set_difference(later.begin(), later.end(), earlier.begin(), earlier.end(), std::back_inserter(added));
  return added;
}

}  // namespace ttxtest
