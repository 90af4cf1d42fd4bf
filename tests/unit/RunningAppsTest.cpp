// The family table and the list of running family members.
#include <gtest/gtest.h>

#include <vector>

#include "FamilyApps.h"
#include "RunningApps.h"

namespace ttx::family {
namespace {

// Copies the entries into a vector so whole lists can be compared with EXPECT_EQ.
std::vector<AppId> ListOf(const CRunningApps& apps) { return {apps.Entries().begin(), apps.Entries().end()}; }

// Conflicts are compared in the listed order, so 1 must give exactly {7, 6, 8}. Identifiers
// outside 0 to 8, negative ones included, give an empty name and no conflicts.
TEST(FamilyAppsTest, NamesAndConflictsOfEveryMemberAndNoneOutsideTheFamily) {
  struct Case {
    AppId id;
    const wchar_t* name;
    std::vector<AppId> conflicts;
  };
  const Case cases[] = {
      {0, L"None", {}},
      {1, L"Velmor Television", {7, 6, 8}},
      {2, L"lumiview", {}},
      {3, L"Velmor Remote Control", {}},
      {4, L"Velmor Factory Defaults", {}},
      {5, L"Velmor InstallInstall", {}},
      {6, L"Velmor CD Player", {1, 7, 8}},
      {7, L"Velmor Radio", {1, 6, 8}},
      {8, L"Velmor DVD Player", {1, 7, 6}},
      {9, L"", {}},
      {-1, L"", {}},
      {INT32_MIN, L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(FamilyAppName(c.id), c.name);
    const auto conflicts = ConflictingApps(c.id);
    EXPECT_EQ(std::vector<AppId>(conflicts.begin(), conflicts.end()), c.conflicts);
  }
}

// The low 32 bits are read as a signed value: 0xFFFFFFFF gives -1 and the upper half of
// 0x100000002 is dropped, leaving 2.
TEST(FamilyAppsTest, AnIdentifierIsTheLow32BitsOfItsParameter) {
  EXPECT_EQ(AppIdFromParam(2), 2);
  EXPECT_EQ(AppIdFromParam(0xFFFFFFFFu), -1);
  EXPECT_EQ(AppIdFromParam(0x100000002ull), 2);
  EXPECT_EQ(AppIdFromParam(0xFFFFFFFF80000000ull), INT32_MIN);
}

// Append lists 2 twice. AppendUnique reports success for an identifier already present without
// adding it again, so the count stays 3.
TEST(RunningAppsTest, AppendKeepsDuplicatesAndAppendUniqueDoesNot) {
  CRunningApps apps;
  EXPECT_TRUE(apps.Append(2));
  EXPECT_TRUE(apps.Append(2));
  EXPECT_TRUE(apps.AppendUnique(7));
  EXPECT_TRUE(apps.AppendUnique(7));
  EXPECT_TRUE(apps.AppendUnique(2));
  EXPECT_EQ(ListOf(apps), (std::vector<AppId>{2, 2, 7}));
  EXPECT_EQ(apps.Count(), 3);
  EXPECT_TRUE(apps.Contains(7));
  EXPECT_FALSE(apps.Contains(6));
}

// Only the first equal entry goes: {4, 7, 5, 7} keeps its later 7. A missing identifier returns
// false and leaves the list as it was.
TEST(RunningAppsTest, RemoveTakesTheFirstEqualEntryAndKeepsTheOrderOfTheRest) {
  struct Case {
    const char* what;
    std::vector<AppId> before;
    AppId removed;
    bool found;
    std::vector<AppId> after;
  };
  const Case cases[] = {
      {"first", {1, 2, 3}, 1, true, {2, 3}},
      {"middle", {1, 2, 3}, 2, true, {1, 3}},
      {"last", {1, 2, 3}, 3, true, {1, 2}},
      {"first of two equal", {4, 7, 5, 7}, 7, true, {4, 5, 7}},
      {"missing", {1, 2, 3}, 9, false, {1, 2, 3}},
      {"from empty", {}, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRunningApps apps;
    for (AppId id : c.before) ASSERT_TRUE(apps.Append(id));
    EXPECT_EQ(apps.Remove(c.removed), c.found);
    EXPECT_EQ(ListOf(apps), c.after);
    EXPECT_EQ(apps.Count(), static_cast<int32_t>(c.after.size()));
  }
}

// Once kCapacity identifiers are listed, a new one is refused with false and not stored, while one
// already listed still reports true. Removing 1 frees a slot, and the new identifier goes on the
// end, behind 2 to kCapacity.
TEST(RunningAppsTest, AFullListIgnoresFurtherIdentifiersAndTakesThemAgainAfterARemoval) {
  CRunningApps apps;
  for (AppId id = 1; id <= CRunningApps::kCapacity; ++id) ASSERT_TRUE(apps.AppendUnique(id)) << id;
  EXPECT_FALSE(apps.Append(1000));
  EXPECT_FALSE(apps.AppendUnique(1001));
  EXPECT_TRUE(apps.AppendUnique(5)) << "an identifier already listed stays listed";
  EXPECT_EQ(apps.Count(), CRunningApps::kCapacity);
  EXPECT_FALSE(apps.Contains(1000));
  EXPECT_FALSE(apps.Contains(1001));
  EXPECT_EQ(apps.Entries().back(), CRunningApps::kCapacity);

  EXPECT_TRUE(apps.Remove(1));
  EXPECT_TRUE(apps.AppendUnique(1001));
  EXPECT_EQ(apps.Entries().front(), 2);
  EXPECT_EQ(apps.Entries().back(), 1001);
  EXPECT_EQ(apps.Count(), CRunningApps::kCapacity);
}

}  // namespace
}  // namespace ttx::family
