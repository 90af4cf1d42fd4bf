// CRecentFileList: the files last opened or saved, newest first, as the
// File menu lists them.  It lives in the profile section "Recent File List"
// as "File1" to "FileN", read at start-up and written at exit.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Profile.h"

namespace ttx::ui {

class CRecentFileList {
 public:
  // `profile` MUST outlive the list.
  CRecentFileList(const CProfile& profile, size_t capacity);

  void Load();
  void Save() const;

  // Puts `path` first; the same path met again (in any letter case) moves
  // up instead of being listed twice, and the oldest entry drops out.
  void Add(const std::wstring& path);
  const std::vector<std::wstring>& Paths() const { return m_paths; }

 private:
  const CProfile& m_profile;
  size_t m_capacity;
  std::vector<std::wstring> m_paths;
};

// The items of the recent files in `menu`, replacing the items of commands
// `firstCommand` to firstCommand + capacity - 1 where the first of them
// stands: "&1 path", "&2 path"...  Without files, or without those
// commands, the menu is left as it is (its greyed placeholder).
void FillRecentFileMenu(HMENU menu, UINT firstCommand, size_t capacity, const std::vector<std::wstring>& paths);

}  // namespace ttx::ui
