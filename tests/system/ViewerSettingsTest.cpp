// The page window's settings in the per-user profile under Wine: the
// defaults of a fresh profile, values saved and loaded again, the order in
// which they are written, the "integer other than 0 is on" rule, the
// connection settings, and the viewer-wide alternate character set flag
// kept in step with every change of the setting.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RegKey.h"
#include "TextConversion.h"
#include "ViewerSettings.h"

namespace {

using ttx::ui::CProfile;
using ttx::viewer::CViewerSettings;
using ttx::viewer::OptionsValues;

// The company part of the profile; SetUp and TearDown delete the whole key tree that
// m_profile.KeyPath() names under HKEY_CURRENT_USER.
constexpr wchar_t kCompany[] = L"Velmor Tessaline Tests";

class ViewerSettingsTest : public testing::Test {
 protected:
  // The application part comes from the running test's name, so AnyIntegerOtherThanZeroIsOn gives
  // "SettingsTest AnyIntegerOtherThanZeroIsOn".
  ViewerSettingsTest() : m_profile(kCompany, ApplicationName()) {}

  // Deleting the tree before each test gives every test a profile with no stored values; deleting
  // it again afterwards leaves nothing behind for the next test.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_profile.KeyPath().c_str()); }

  static std::wstring ApplicationName() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return L"SettingsTest " + ttx::Widen(name);
  }

  // Settings whose alternate character set changes land in m_published.
  CViewerSettings MakeSettings() {
    // The lambda captures this and appends each published flag to m_published, so the settings
    // object must not outlive the fixture.
    return CViewerSettings(m_profile, [this](bool on) { m_published.push_back(on); });
  }

  // The same "Settings" section that the tests below write into directly with WriteProfileInt and
  // WriteProfileString.
  std::wstring SectionPath() const { return m_profile.KeyPath() + L"\\Settings"; }

  CProfile m_profile;
  std::vector<bool> m_published;
};

TEST_F(ViewerSettingsTest, AFreshProfileGivesTheDefaults) {
  CViewerSettings settings = MakeSettings();
  settings.Load();
  EXPECT_TRUE(settings.autoSubPages) << "sub pages followed as they arrive";
  EXPECT_TRUE(settings.showLinks);
  EXPECT_EQ(settings.fontName, L"Lucida Console");
  EXPECT_FALSE(settings.syncOnStart) << "the clock is not set at start";
  EXPECT_TRUE(settings.liveTime) << "the live clock is drawn";
  EXPECT_FALSE(settings.AlternateCharacterSet()) << "the normal character set";
  // Load calls the callback once with the loaded value, even when it is the default false, so the
  // viewer-wide flag starts out in step with the setting.
  EXPECT_EQ(m_published, std::vector<bool>{false}) << "the flag follows the loaded setting";
  EXPECT_EQ(settings.Server(), L"") << "the local server";
  EXPECT_TRUE(settings.AdvisePageUpdate());
}

TEST_F(ViewerSettingsTest, ValuesSavedAtExitAreLoadedAtTheNextStart) {
  {
    CViewerSettings settings = MakeSettings();
    settings.Load();
    settings.autoSubPages = false;
    settings.showLinks = false;
    settings.fontName = L"Liberation Mono";
    settings.syncOnStart = true;
    settings.liveTime = false;
    settings.SetAlternateCharacterSet(true);
    ASSERT_TRUE(settings.Save());
  }
  // The first object published on Load and again on SetAlternateCharacterSet; clearing the record
  // leaves only what the second Load publishes.
  m_published.clear();
  CViewerSettings next = MakeSettings();
  next.Load();
  EXPECT_FALSE(next.autoSubPages);
  EXPECT_FALSE(next.showLinks);
  EXPECT_EQ(next.fontName, L"Liberation Mono");
  EXPECT_TRUE(next.syncOnStart);
  EXPECT_FALSE(next.liveTime);
  EXPECT_TRUE(next.AlternateCharacterSet());
  EXPECT_EQ(m_published, std::vector<bool>{true});
}

// (Save writes them in a fixed order, which the registry does not keep:
// Wine lists a key's values sorted by name.)
TEST_F(ViewerSettingsTest, SaveWritesTheSixPreferencesWithTheirTypes) {
  CViewerSettings settings = MakeSettings();
  settings.Load();
  ASSERT_TRUE(settings.Save());
  ttx::com::CRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, SectionPath().c_str(), KEY_QUERY_VALUE), ERROR_SUCCESS);
  std::map<std::wstring, DWORD> written;
  // Walks the values until RegEnumValueW fails past the last one; length is reset to 64 on every
  // pass because each call overwrites it, and the map drops the enumeration order.
  for (DWORD index = 0;; ++index) {
    wchar_t name[64];
    DWORD length = 64, type = 0;
    if (RegEnumValueW(key.Get(), index, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
    written[name] = type;
  }
  // Exactly six names; Server and AdvisePageUpdate must not appear, because Save never writes
  // them.
  const std::map<std::wstring, DWORD> expected = {
      {L"AutoSubPages", REG_DWORD}, {L"ShowLinks", REG_DWORD}, {L"FontName", REG_SZ},
      {L"SyncOnStart", REG_DWORD},  {L"LiveTime", REG_DWORD},  {L"fAlternateCharacterSet", REG_DWORD}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(key.ReadDword(L"AutoSubPages"), 1u);
  EXPECT_EQ(key.ReadDword(L"SyncOnStart"), 0u);
  EXPECT_EQ(key.ReadString(L"FontName"), L"Lucida Console");
}

TEST_F(ViewerSettingsTest, AnyIntegerOtherThanZeroIsOn) {
  // Written past Save with raw integers: 5 and -1 must both load as on and 0 as off, while
  // ShowLinks and FontName stay unset and keep their defaults.
  ASSERT_TRUE(m_profile.WriteProfileInt(L"Settings", L"AutoSubPages", 0));
  ASSERT_TRUE(m_profile.WriteProfileInt(L"Settings", L"SyncOnStart", 5));
  ASSERT_TRUE(m_profile.WriteProfileInt(L"Settings", L"LiveTime", 0));
  ASSERT_TRUE(m_profile.WriteProfileInt(L"Settings", L"fAlternateCharacterSet", -1));
  CViewerSettings settings = MakeSettings();
  settings.Load();
  EXPECT_FALSE(settings.autoSubPages);
  EXPECT_TRUE(settings.syncOnStart);
  EXPECT_FALSE(settings.liveTime);
  EXPECT_TRUE(settings.AlternateCharacterSet());
}

TEST_F(ViewerSettingsTest, ConnectionSettingsAreReadFromTheProfile) {
  ASSERT_TRUE(m_profile.WriteProfileString(L"Settings", L"Server", L"teletext-host"));
  ASSERT_TRUE(m_profile.WriteProfileInt(L"Settings", L"AdvisePageUpdate", 0));
  CViewerSettings settings = MakeSettings();
  // Both values are already readable before Load, so they are taken from the profile rather than
  // from anything Load fills in.
  EXPECT_EQ(settings.Server(), L"teletext-host");
  EXPECT_FALSE(settings.AdvisePageUpdate());
  settings.Load();
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(settings.Server(), L"teletext-host") << "never written by Save";
  EXPECT_FALSE(settings.AdvisePageUpdate());
}

TEST_F(ViewerSettingsTest, TheOptionsDialogSeesAndChangesTheSettings) {
  CViewerSettings settings = MakeSettings();
  settings.Load();
  const OptionsValues shown = settings.ForOptions();
  EXPECT_EQ(shown.fontName, L"Lucida Console");
  // Index 1 of the sub page choice stands for autoSubPages true; choosing index 0 below turns
  // following off.
  EXPECT_EQ(shown.subPagesIndex, 1) << "\"as they are received\" when following sub pages";
  EXPECT_FALSE(shown.alternateCharacterSet);
  EXPECT_FALSE(shown.syncOnStart);
  EXPECT_TRUE(shown.liveTime);

  m_published.clear();
  OptionsValues chosen = shown;
  chosen.fontName = L"DejaVu Sans Mono";
  chosen.subPagesIndex = 0;
  chosen.alternateCharacterSet = true;
  chosen.syncOnStart = true;
  chosen.liveTime = false;
  // ApplyOptions copies the five dialog values and publishes the alternate character set flag
  // exactly once, as the record cleared above shows.
  settings.ApplyOptions(chosen);
  EXPECT_EQ(settings.fontName, L"DejaVu Sans Mono");
  EXPECT_FALSE(settings.autoSubPages);
  EXPECT_TRUE(settings.AlternateCharacterSet());
  EXPECT_TRUE(settings.syncOnStart);
  EXPECT_FALSE(settings.liveTime);
  EXPECT_TRUE(settings.showLinks) << "not one of the dialog's values";
  EXPECT_EQ(m_published, std::vector<bool>{true}) << "the viewer-wide flag is updated with the setting";
}

}  // namespace
