// What an installation leaves on a machine, as a sorted list of lines that
// tests compare before, during and after it: every file and folder below
// some folders (with the files' sizes), and every key and value below some
// registry keys (with the values' data), so that a registration, a setting
// or a file that an uninstaller forgets shows up as a line of difference.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace ttxtest {

using Footprint = std::set<std::wstring>;

struct RegistryRoot {
  HKEY hive;
  const wchar_t* hiveName;  // "HKLM", "HKCU": the lines' prefix
  std::wstring subKey;
};

// Lines "folder PATH" and "file PATH (N bytes)" for everything below
// `folder`, the folder itself not included; none when it does not exist.
void AddFolderFootprint(const std::wstring& folder, Footprint& footprint);

// Lines "key HIVE\PATH" and "value HIVE\PATH [NAME] = DATA" for the key
// `root` and everything below it (strings as text, DWORDs as numbers, other
// data in hexadecimal); none when the key does not exist.
void AddRegistryFootprint(const RegistryRoot& root, Footprint& footprint);

// The lines of `later` that `earlier` does not have.
std::vector<std::wstring> LinesAdded(const Footprint& earlier, const Footprint& later);

}  // namespace ttxtest
