// The viewer's per-user profile functions under Wine: values written read
// back with their types (REG_DWORD, REG_SZ), and every value that is
// missing, of another type or of an absurd size reads as the default, with
// nothing read outside a buffer; the recent-file list kept in the profile
// and shown in a menu.  Each test works under a key of its own and removes
// it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "RecentFileList.h"
#include "RegKey.h"

namespace {

using ttx::ui::CProfile;

constexpr wchar_t kCompany[] = L"Velmor Tessaline Tests";
constexpr wchar_t kSection[] = L"Settings";

class ProfileTest : public testing::Test {
 protected:
  // Fields are built in declaration order: m_application comes first because m_profile takes it,
  // and m_profile comes before m_sectionPath because the section path is built from
  // m_profile.KeyPath().
  ProfileTest()
      : m_application(ApplicationName()), m_profile(kCompany, m_application),
        m_sectionPath(m_profile.KeyPath() + L"\\" + kSection) {}

  // SetUp also deletes the key, so each test starts with no key even if an earlier run left one
  // behind. The result is ignored because the key is usually absent.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str()); }

  // Builds a different application name for each test, such as "ProfileTest Foo" for a test named
  // Foo, so no two tests share a key. Each char is widened on its own, which is right only for
  // ASCII names.
  static std::wstring ApplicationName() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return L"ProfileTest " + std::wstring(name.begin(), name.end());
  }

  // Stores raw registry data under the section, bypassing the profile.
  void PutRaw(const wchar_t* entry, DWORD type, const void* data, DWORD size) {
    // Create opens or makes the section key with set-value rights only. An ASSERT inside this void
    // helper returns from the helper alone, and the calling test goes on.
    ttx::com::CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, m_sectionPath.c_str(), KEY_SET_VALUE), ERROR_SUCCESS);
    // Data and size are stored as given, so tests can write what the profile itself never would,
    // such as a 2-byte REG_DWORD or an unterminated REG_SZ.
    ASSERT_EQ(RegSetValueExW(key.Get(), entry, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }

  DWORD StoredType(const wchar_t* entry) {
    DWORD type = REG_NONE;
    // Null data and size pointers ask for the type alone, and RRF_RT_ANY lets a value of any type
    // through.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, m_sectionPath.c_str(), entry, RRF_RT_ANY, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    return type;
  }

  std::wstring m_application;
  CProfile m_profile;
  std::wstring m_sectionPath;
};

TEST_F(ProfileTest, TheKeyIsTheApplicationsUnderTheCompany) {
  EXPECT_EQ(m_profile.KeyPath(), L"Software\\Velmor Tessaline Tests\\" + m_application);
}

// Covers both missing cases: first the key is absent; then the key exists, made by writing
// "Other", and only the asked-for value is absent.
TEST_F(ProfileTest, AMissingKeyOrValueGivesTheDefault) {
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Absent", 17), 17);
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Absent", L"fallback"), L"fallback");
  ASSERT_TRUE(m_profile.WriteProfileInt(kSection, L"Other", 1));
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Absent", -4), -4) << "key present, value absent";
}

TEST_F(ProfileTest, ValuesWrittenReadBackWithTheirRegistryTypes) {
  ASSERT_TRUE(m_profile.WriteProfileInt(kSection, L"Number", 123456));
  ASSERT_TRUE(m_profile.WriteProfileInt(kSection, L"Negative", -2));
  ASSERT_TRUE(m_profile.WriteProfileString(kSection, L"Text", L"Liberation Mono"));
  ASSERT_TRUE(m_profile.WriteProfileString(kSection, L"Empty", L""));
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Number", 0), 123456);
  // -2 must read back as -2, so the sign survives storage in a REG_DWORD.
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Negative", 0), -2);
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Text", L"x"), L"Liberation Mono");
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Empty", L"x"), L"");
  EXPECT_EQ(StoredType(L"Number"), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(StoredType(L"Text"), static_cast<DWORD>(REG_SZ));

  ASSERT_TRUE(m_profile.WriteProfileInt(kSection, L"Number", 7));
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Number", 0), 7) << "a second write replaces the value";
}

// One raw registry value for the parameterised tests. The description also names the test
// instance, and type and data go to PutRaw unchanged.
struct BadValue {
  const char* description;
  DWORD type;
  std::vector<BYTE> data;
};

class ProfileBadIntegerTest : public ProfileTest, public testing::WithParamInterface<BadValue> {};

TEST_P(ProfileBadIntegerTest, ReadsAsTheDefault) {
  const BadValue& value = GetParam();
  // For EmptyDword, data() of the empty vector may be null. With size 0, a value of zero length is
  // stored.
  PutRaw(L"Value", value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
  EXPECT_EQ(m_profile.GetProfileInt(kSection, L"Value", 99), 99);
}

// Each case must read as the default, 99. The cases are a value of the wrong type, or a REG_DWORD
// of 2, 8 or 0 bytes instead of 4. ShortDword holds {1,0}, which must not read as 1, and LongDword
// must not read as its first four bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileBadIntegerTest,
    testing::Values(BadValue{"Text", REG_SZ, {'1', 0, 0, 0}},
                    BadValue{"Binary", REG_BINARY, {1, 0, 0, 0}},
                    BadValue{"ShortDword", REG_DWORD, {1, 0}},
                    BadValue{"LongDword", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
                    BadValue{"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
                    BadValue{"EmptyDword", REG_DWORD, {}}),
    [](const testing::TestParamInfo<BadValue>& param) { return std::string(param.param.description); });

class ProfileBadTextTest : public ProfileTest, public testing::WithParamInterface<BadValue> {};

TEST_P(ProfileBadTextTest, ReadsAsTheDefault) {
  const BadValue& value = GetParam();
  PutRaw(L"Value", value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Value", L"default"), L"default");
}

// Only REG_SZ counts as text: these hold readable UTF-16 ("AB", "A") yet must still give the
// default.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileBadTextTest,
    testing::Values(BadValue{"Dword", REG_DWORD, {'A', 0, 'B', 0}},
                    BadValue{"Binary", REG_BINARY, {'A', 0, 0, 0}},
                    BadValue{"MultiString", REG_MULTI_SZ, {'A', 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<BadValue>& param) { return std::string(param.param.description); });

TEST_F(ProfileTest, AnAbsurdlyLongTextReadsAsTheDefault) {
  const std::wstring huge(100000, L'x');
  // 100000 characters plus the terminator is 200002 bytes. The profile must return the default
  // rather than this text.
  PutRaw(L"Huge", REG_SZ, huge.c_str(), static_cast<DWORD>((huge.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Huge", L"default"), L"default");
}

// The three cases check that reading stays within the stored data. Three wchar_t (6 bytes) with no
// terminator read as "ABC". Three bytes make one whole character plus a half, which is dropped. An
// embedded nul ends the text.
TEST_F(ProfileTest, TextWithoutTerminatorOrOfOddLengthStaysInsideItsData) {
  const wchar_t unterminated[] = {L'A', L'B', L'C'};
  PutRaw(L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Unterminated", L"x"), L"ABC");
  const BYTE odd[] = {'A', 0, 'B'};  // a half character at the end
  PutRaw(L"Odd", REG_SZ, odd, sizeof odd);
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Odd", L"x"), L"A");
  const wchar_t embedded[] = {L'A', 0, L'B', 0};
  PutRaw(L"Embedded", REG_SZ, embedded, sizeof embedded);
  EXPECT_EQ(m_profile.GetProfileString(kSection, L"Embedded", L"x"), L"A") << "the text ends at its terminator";
}

// ---- the recent-file list ----

using ttx::ui::CRecentFileList;

// With room for 3, the list grows as [a], [b,a], [c,b,a]. Adding "c:\A.TT2" matches a without
// regard to case, so it moves to the top in its new spelling: [A,c,b]. Adding d then drops b:
// [d,A,c]. Save writes the newest entry as File1.
TEST_F(ProfileTest, RecentFilesAreNewestFirstWithoutTwinsAndKeepTheirNumber) {
  CRecentFileList list(m_profile, 3);
  for (const wchar_t* path : {L"C:\\a.tt2", L"C:\\b.tt2", L"C:\\c.tt2", L"c:\\A.TT2", L"C:\\d.tt2"}) list.Add(path);
  EXPECT_EQ(list.Paths(), (std::vector<std::wstring>{L"C:\\d.tt2", L"c:\\A.TT2", L"C:\\c.tt2"}))
      << "a path met again in another case moves up; the oldest drops out";
  list.Save();

  CRecentFileList loaded(m_profile, 3);
  loaded.Load();
  EXPECT_EQ(loaded.Paths(), list.Paths());
  EXPECT_EQ(m_profile.GetProfileString(L"Recent File List", L"File1", L""), L"C:\\d.tt2");
}

TEST_F(ProfileTest, RecentFilesLoadSkipsEmptyEntriesAndTwins) {
  m_profile.WriteProfileString(L"Recent File List", L"File1", L"C:\\x.tt2");
  m_profile.WriteProfileString(L"Recent File List", L"File2", L"");
  m_profile.WriteProfileString(L"Recent File List", L"File3", L"C:\\X.tt2");
  m_profile.WriteProfileString(L"Recent File List", L"File4", L"C:\\y.tt2");
  m_profile.WriteProfileInt(L"Recent File List", L"File5", 7);  // beyond the list's size
  // A size of 4 reads File1 to File4. File2 is empty and is skipped, and File3 differs from File1
  // only in case, so it is dropped. File5 lies beyond the size and is not read.
  CRecentFileList list(m_profile, 4);
  list.Load();
  EXPECT_EQ(list.Paths(), (std::vector<std::wstring>{L"C:\\x.tt2", L"C:\\y.tt2"}));
}

std::vector<std::wstring> MenuTexts(HMENU menu) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[MAX_PATH] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, MAX_PATH, MF_BYPOSITION);
    // Each item shows as "<id> <text>", so a check covers the command id and the text together.
    texts.push_back(std::to_wstring(GetMenuItemID(menu, i)) + L" " + text);
  }
  return texts;
}

// The placeholder id 100 is the first file's id, and later files get 101 and up. "&" in a path is
// doubled so it shows as itself, and "&1"/"&2" give digit shortcuts. A second fill removes the
// earlier file items.
TEST(RecentFileMenuTest, TheFilesTakeThePlaceOfTheirCommandsWithAmpersandsKept) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, L"Open");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 100, L"Recent File");
  AppendMenuW(menu, MF_STRING, 2, L"Exit");

  ttx::ui::FillRecentFileMenu(menu, 100, 4, {});
  EXPECT_EQ(MenuTexts(menu), (std::vector<std::wstring>{L"1 Open", L"100 Recent File", L"2 Exit"}))
      << "no files: the placeholder stays";

  ttx::ui::FillRecentFileMenu(menu, 100, 4, {L"C:\\News & Sport.tt2", L"D:\\b.tt2"});
  EXPECT_EQ(MenuTexts(menu), (std::vector<std::wstring>{L"1 Open", L"100 &1 C:\\News && Sport.tt2",
                                                         L"101 &2 D:\\b.tt2", L"2 Exit"}));
  ttx::ui::FillRecentFileMenu(menu, 100, 4, {L"E:\\c.tt2"});
  EXPECT_EQ(MenuTexts(menu), (std::vector<std::wstring>{L"1 Open", L"100 &1 E:\\c.tt2", L"2 Exit"}))
      << "filled again: the old items go";
  DestroyMenu(menu);
}

}  // namespace
