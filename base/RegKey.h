// An open registry key, closed with its owner, and typed reads that treat
// a value of the wrong type or an absurd size as missing.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ttx::com {

class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey() { Close(); }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // RegOpenKeyExW's result.
  LSTATUS Open(HKEY parent, const wchar_t* subKey, REGSAM access);
  LSTATUS Create(HKEY parent, const wchar_t* subKey, REGSAM access);
  void Close();
  bool IsOpen() const { return m_key != nullptr; }
  HKEY Get() const { return m_key; }

  // A REG_DWORD value of exactly four bytes.
  std::optional<DWORD> ReadDword(const wchar_t* name) const;
  // A value of any type read as a 32-bit number, the way a plain four-byte
  // RegQueryValueEx reads it: data of up to four bytes, zero-extended
  // (little-endian); none when the value is missing or longer.
  std::optional<DWORD> ReadDwordAnyType(const wchar_t* name) const;
  // A REG_SZ or REG_EXPAND_SZ value (not expanded) of at most
  // kMaxStringChars characters; the stored terminator is optional.
  std::optional<std::wstring> ReadString(const wchar_t* name) const;
  bool HasValue(const wchar_t* name) const;

  static constexpr size_t kMaxStringChars = 32767;

 private:
  HKEY m_key = nullptr;
};

}  // namespace ttx::com
