// The family of sibling applications that share the "QorFamily" window
// protocol: each member's identifier, the name that forms its executable's
// name under App Paths, and the members it closes when it starts.
// Portable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ttx::family {

// Identifiers travel as 32-bit values in window message parameters and
// answers; 0 is "none" (and, in WM_QOR_FAMILYAPPDYING, the liveness probe).
using AppId = int32_t;

inline constexpr AppId kNoApp = 0;
inline constexpr AppId kTelevision = 1;
inline constexpr AppId kViewer = 2;
inline constexpr AppId kRemoteControl = 3;
inline constexpr AppId kDvdPlayer = 8;  // the highest identifier of the family

// The member's name ("lumiview" for 2); empty for an identifier outside the
// family.
std::wstring_view FamilyAppName(AppId id);

// The members that `id` closes when it starts, in the order it closes them;
// empty for members without conflicts and for identifiers outside the family.
std::span<const AppId> ConflictingApps(AppId id);

// An identifier as it travels in a message parameter or answer: the low 32
// bits, which is all a 32-bit member can send.
inline AppId AppIdFromParam(uint64_t param) { return static_cast<AppId>(static_cast<uint32_t>(param)); }

}  // namespace ttx::family
