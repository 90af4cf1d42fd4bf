/*
 * Reads and writes one application's settings under HKEY_CURRENT_USER. Each call opens its own
 * registry key for the section's subkey below m_keyPath, so no handle is held between calls. A
 * read falls back to the caller's default when the key cannot be opened or the value is not
 * returned. A write creates the section when needed and reports only whether the registry took the
 * value.
 */
#include "Profile.h"

#include "RegKey.h"

namespace ttx::ui {

using ttx::com::CRegKey;

CProfile::CProfile(const std::wstring& company, const std::wstring& application)
    : m_keyPath(L"Software\\" + company + L"\\" + application) {}

std::wstring CProfile::SectionPath(const wchar_t* section) const { return m_keyPath + L"\\" + section; }

int CProfile::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, SectionPath(section).c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return defaultValue;
  const std::optional<DWORD> value = key.ReadDword(entry);
  // The DWORD is cast back to int, so a value that WriteProfileInt stored from a negative int
  // reads back as that negative number.
  return value ? static_cast<int>(*value) : defaultValue;
}

std::wstring CProfile::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                        const wchar_t* defaultValue) const {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, SectionPath(section).c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return defaultValue;
  std::optional<std::wstring> value = key.ReadString(entry);
  return value ? std::move(*value) : std::wstring(defaultValue);
}

bool CProfile::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) const {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, SectionPath(section).c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  // A negative int keeps its bit pattern as the DWORD: -1 is stored as 4294967295, and
  // GetProfileInt's cast gives -1 back.
  const DWORD data = static_cast<DWORD>(value);
  return RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
         ERROR_SUCCESS;
}

bool CProfile::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) const {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, SectionPath(section).c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));  // with the terminator
  return RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
}

}  // namespace ttx::ui
