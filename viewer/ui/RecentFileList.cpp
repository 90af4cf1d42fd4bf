/*
 * Keeps the recent-file list in memory as paths, newest first, and reads and writes it as the
 * profile entries File1 to FileN. It also rebuilds the File menu's recent-file items. Paths
 * compare ordinally without regard to letter case, so one file is listed once however it was
 * typed. Load and Add keep the list within capacity. Save writes every slot and blanks the unused
 * ones, so entries left from a longer list do not come back at the next Load.
 */
#include "RecentFileList.h"

#include <algorithm>

namespace ttx::ui {

namespace {

constexpr wchar_t kSection[] = L"Recent File List";

std::wstring EntryName(size_t index) { return L"File" + std::to_wstring(index + 1); }

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// A menu shows "&" as the next letter's underline: a path's own stays one.
std::wstring MenuText(size_t index, const std::wstring& path) {
  std::wstring text = L"&" + std::to_wstring(index + 1) + L" ";
  for (wchar_t c : path) {
    if (c == L'&') text += L'&';
    text += c;
  }
  return text;
}

}  // namespace

CRecentFileList::CRecentFileList(const CProfile& profile, size_t capacity)
    : m_profile(profile), m_capacity(capacity) {}

void CRecentFileList::Load() {
  m_paths.clear();
  for (size_t i = 0; i < m_capacity; ++i) {
    const std::wstring path = m_profile.GetProfileString(kSection, EntryName(i).c_str(), L"");
    if (path.empty()) continue;
    if (std::none_of(m_paths.begin(), m_paths.end(), [&](const std::wstring& p) { return SamePath(p, path); }))
      m_paths.push_back(path);
  }
}

void CRecentFileList::Save() const {
  for (size_t i = 0; i < m_capacity; ++i)
    m_profile.WriteProfileString(kSection, EntryName(i).c_str(), i < m_paths.size() ? m_paths[i].c_str() : L"");
}

void CRecentFileList::Add(const std::wstring& path) {
  if (path.empty()) return;
  std::erase_if(m_paths, [&](const std::wstring& p) { return SamePath(p, path); });
  m_paths.insert(m_paths.begin(), path);
  if (m_paths.size() > m_capacity) m_paths.resize(m_capacity);
}

void FillRecentFileMenu(HMENU menu, UINT firstCommand, size_t capacity, const std::vector<std::wstring>& paths) {
  if (paths.empty()) return;
  const UINT lastCommand = firstCommand + static_cast<UINT>(capacity) - 1;
  int place = -1;
  // The loop walks from the end, so the last deletion is the lowest position holding a command in
  // range. `place` therefore ends where the first recent item stood, and no deletion shifts a
  // position still to be visited.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id < firstCommand || id > lastCommand) continue;
    DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    place = i;
  }
  if (place < 0) return;
  for (size_t i = 0; i < paths.size() && i < capacity; ++i)
    InsertMenuW(menu, static_cast<UINT>(place) + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING,
                firstCommand + static_cast<UINT>(i), MenuText(i, paths[i]).c_str());
}

}  // namespace ttx::ui
