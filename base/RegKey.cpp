/*
 * Wraps one HKEY, which Open and Create replace and Close or the destructor release. Each read
 * checks for a closed key first and reports any failure, wrong type or oversized data as no value.
 */
#include "RegKey.h"

#include <vector>

namespace ttx::com {

LSTATUS CRegKey::Open(HKEY parent, const wchar_t* subKey, REGSAM access) {
  Close();
  return RegOpenKeyExW(parent, subKey, 0, access, &m_key);
}

LSTATUS CRegKey::Create(HKEY parent, const wchar_t* subKey, REGSAM access) {
  Close();
  return RegCreateKeyExW(parent, subKey, 0, nullptr, 0, access, nullptr, &m_key, nullptr);
}

void CRegKey::Close() {
  if (m_key) RegCloseKey(m_key);
  m_key = nullptr;
}

std::optional<DWORD> CRegKey::ReadDword(const wchar_t* name) const {
  if (!m_key) return std::nullopt;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  // Larger data fails the query, and four bytes of another type, such as REG_BINARY, are refused
  // by the type check.
  if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<DWORD> CRegKey::ReadDwordAnyType(const wchar_t* name) const {
  if (!m_key) return std::nullopt;
  BYTE data[sizeof(DWORD)] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueExW(m_key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS || size > sizeof(data)) {
    return std::nullopt;
  }
  // A two-byte value 34 12 reads as 0x1234. The cast keeps a high byte of 0x80 or more from
  // shifting into the sign bit of an int.
  return static_cast<DWORD>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24);
}

std::optional<std::wstring> CRegKey::ReadString(const wchar_t* name) const {
  if (!m_key) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // The cap is 32767 + 1 characters, which is 65536 bytes, leaving room for a stored terminator.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > (kMaxStringChars + 1) * sizeof(wchar_t)) {
    return std::nullopt;
  }
  // One spare character: the stored data need not end in a terminator.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD read = size;
  // The value can change between the two queries, so the type and the length read are checked
  // again.
  if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || read > size) {
    return std::nullopt;
  }
  std::wstring text(buffer.data(), read / sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

bool CRegKey::HasValue(const wchar_t* name) const {
  return m_key && RegQueryValueExW(m_key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace ttx::com
