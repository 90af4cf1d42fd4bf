/*
 * Keeps the running family members in a fixed array, of which only the first m_count entries are
 * in use. Append, AppendUnique and Remove keep that prefix packed and in arrival order, and
 * Contains and Entries read only that prefix.
 */
#include "RunningApps.h"

#include <algorithm>

namespace ttx::family {

bool CRunningApps::Append(AppId id) {
  if (m_count >= kCapacity) return false;
  m_apps[static_cast<size_t>(m_count++)] = id;
  return true;
}

bool CRunningApps::AppendUnique(AppId id) { return Contains(id) || Append(id); }

bool CRunningApps::Remove(AppId id) {
  const auto entries = m_apps.begin() + m_count;
  const auto found = std::find(m_apps.begin(), entries, id);
  if (found == entries) return false;
  // The later entries shift down one place; the stale last slot falls outside the count.
  std::move(found + 1, entries, found);
  --m_count;
  return true;
}

bool CRunningApps::Contains(AppId id) const {
  const auto entries = Entries();
  return std::find(entries.begin(), entries.end(), id) != entries.end();
}

}  // namespace ttx::family
