/*
 * Names and conflict lists of the family members come from one constant table indexed by
 * identifier. Find rejects any identifier outside 0 to kDvdPlayer. ConflictingApps returns a span
 * over the table itself, trimmed at the first zero of the padded three-entry list.
 */
#include "FamilyApps.h"

#include <array>

namespace ttx::family {

namespace {

struct FamilyApp {
  std::wstring_view name;
  std::array<AppId, 3> conflicts;  // 0 ends a shorter list
};

// Entries must stay in identifier order, since an identifier is the index into this table.
constexpr std::array<FamilyApp, kDvdPlayer + 1> kFamily = {{
    {L"None", {}},
    {L"Velmor Television", {7, 6, 8}},
    {L"lumiview", {}},
    {L"Velmor Remote Control", {}},
    {L"Velmor Factory Defaults", {}},
    {L"Velmor InstallInstall", {}},
    {L"Velmor CD Player", {1, 7, 8}},
    {L"Velmor Radio", {1, 6, 8}},
    {L"Velmor DVD Player", {1, 7, 6}},
}};

const FamilyApp* Find(AppId id) {
  if (id < 0 || id > kDvdPlayer) return nullptr;
  return &kFamily[static_cast<size_t>(id)];
}

}  // namespace

std::wstring_view FamilyAppName(AppId id) {
  const FamilyApp* app = Find(id);
  return app ? app->name : std::wstring_view{};
}

std::span<const AppId> ConflictingApps(AppId id) {
  const FamilyApp* app = Find(id);
  if (!app) return {};
  size_t count = 0;
  while (count < app->conflicts.size() && app->conflicts[count] != kNoApp) ++count;
  return std::span<const AppId>(app->conflicts.data(), count);
}

}  // namespace ttx::family
