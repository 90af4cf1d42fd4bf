// CProfile: the per-user settings of an application, as sections (subkeys)
// under HKEY_CURRENT_USER\Software\<company>\<application>.  Integers are
// REG_DWORD and texts REG_SZ.  A missing key or value, a value of another
// type, or one of an absurd size reads as the caller's default.
#pragma once

#include <windows.h>

#include <string>

namespace ttx::ui {

class CProfile {
 public:
  CProfile(const std::wstring& company, const std::wstring& application);

  int GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const;
  std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue) const;

  // Create the section when needed; false when the registry refused.
  bool WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) const;
  bool WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) const;

  // Software\<company>\<application>, below HKEY_CURRENT_USER.
  const std::wstring& KeyPath() const { return m_keyPath; }

 private:
  std::wstring SectionPath(const wchar_t* section) const;

  std::wstring m_keyPath;
};

}  // namespace ttx::ui
