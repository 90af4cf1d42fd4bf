// CRunningApps: the family members that a family window knows to be
// running, in the order it learnt of them, other instances of its own
// application included.  Portable.
//
// The list has room for kCapacity identifiers.  When it is full, further
// identifiers are ignored (Append and AppendUnique return false): a family
// has nine members, so a full list means a flood of announcements, and
// keeping the members already known is worth more than admitting new ones.
// The list is never written past its room.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "FamilyApps.h"

namespace ttx::family {

class CRunningApps {
 public:
  static constexpr int32_t kCapacity = 256;

  // Adds `id` at the end, even when it is already listed (an answer to this
  // window's own announcement: one per running instance).  false when full.
  bool Append(AppId id);
  // Adds `id` at the end unless it is already listed (a member announcing
  // itself).  true when it is listed afterwards.
  bool AppendUnique(AppId id);
  // Removes the first entry equal to `id`, moving the later ones down in
  // order.  false when there is none.
  bool Remove(AppId id);

  bool Contains(AppId id) const;
  int32_t Count() const { return m_count; }
  std::span<const AppId> Entries() const { return {m_apps.data(), static_cast<size_t>(m_count)}; }

 private:
  int32_t m_count = 0;
  std::array<AppId, kCapacity> m_apps{};
};

}  // namespace ttx::family
