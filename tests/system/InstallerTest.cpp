// lumiview-setup.exe run silently, as an administrator runs it, in a Wine
// prefix of its own.  An install into a folder with spaces and non-ASCII
// letters registers the components there; the installed viewer shows page
// 100 of the demo recording through the installed surrogate host; while the
// viewer runs, neither the installer nor the uninstaller changes anything;
// the uninstall leaves the machine as it was but for the user's favourites
// and settings.  On a machine with a video capture device the demo stays
// unchosen; an install over an installation upgrades it in place; the
// uninstaller's box for the user's data removes those as well.  A component
// that refuses to register takes the whole install back.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HResultAssertions.h"
#include "HostProcess.h"
#include "InstallFootprint.h"
#include "Screenshot.h"
#include "TestPaths.h"
#include "TextConversion.h"
#include "ViewerDriver.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::Footprint;
using ttxtest::WaitFor;

constexpr int kExitProgramRunning = 3;
constexpr int kExitRegistrationFailed = 4;
constexpr DWORD kSetupTimeoutMs = 180000;
constexpr wchar_t kServerClsid[] = L"{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}";
constexpr wchar_t kProxyAppId[] = L"{C036B3E1-8AA7-4EF1-B5B5-D4CBAC91A38D}";
constexpr wchar_t kVbiSinkClsid[] = L"{370A1D5C-DDEB-418C-81CD-189E0D4FA443}";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\lumiview";
constexpr wchar_t kSettingsKey[] = L"Software\\Velmor Tessaline\\lumiview";
constexpr wchar_t kUserDataKey[] = L"Software\\Velmor Tessaline";
constexpr wchar_t kFavoritesKey[] = L"Software\\Velmor Tessaline\\Teletext Pagoran\\Favorites";
constexpr wchar_t kViewerSettingsKey[] = L"Software\\Velmor Tessaline\\Obsidane Teletext\\Settings";
constexpr const wchar_t* kInstalledFiles[] = {L"lumiserver.dll", L"lumivbi.ax",    L"lumiproxy.exe",
                                              L"lumiview.exe",   L"uninstall.exe", L"Demo\\demo-service.dump"};

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// Everything of the machine that an installation may change, the user's
// own data (HKCU "Software\Velmor Tessaline") apart.
Footprint MachineFootprint() {
  Footprint footprint;
  ttxtest::AddFolderFootprint(KnownFolder(FOLDERID_ProgramFiles), footprint);
  ttxtest::AddFolderFootprint(KnownFolder(FOLDERID_CommonStartMenu), footprint);
  const ttxtest::RegistryRoot roots[] = {
      {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Classes"},
      {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Velmor Tessaline"},
      {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
      {HKEY_LOCAL_MACHINE, L"HKLM", L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {HKEY_CURRENT_USER, L"HKCU", L"Software\\Classes"},
  };
  for (const ttxtest::RegistryRoot& root : roots) ttxtest::AddRegistryFootprint(root, footprint);
  return footprint;
}

std::string Joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += L"\n  " + line;
  return ttx::Narrow(text, CP_UTF8);
}

// Both ways of what differs between two footprints, for a failure message.
std::string Difference(const Footprint& expected, const Footprint& actual) {
  return "added:" + Joined(ttxtest::LinesAdded(expected, actual)) +
         "\nremoved:" + Joined(ttxtest::LinesAdded(actual, expected));
}

// The lines an installation added, kept beside the tests' screenshots for
// people to read.
void SaveInstalledLines(const std::vector<std::wstring>& lines) {
  std::filesystem::path path = ttxtest::ScreenshotPath("installed-footprint");
  std::ofstream(path.replace_extension(".txt"), std::ios::binary) << Joined(lines) << "\n";
}

bool KeyExists(HKEY hive, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring ReadString(HKEY hive, const wchar_t* path, const wchar_t* name) {
  wchar_t text[1024] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(hive, path, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
  return text;
}

void WriteString(HKEY hive, const wchar_t* path, const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(hive, path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ProcessPath(DWORD id) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return {};
  wchar_t path[MAX_PATH * 2] = {};
  DWORD length = static_cast<DWORD>(std::size(path));
  const bool known = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  return known ? std::wstring(path, length) : std::wstring();
}

// Runs the setup program silently with `arguments` (each after a space).
int RunSetup(const std::wstring& arguments = {}) {
  return ttxtest::RunProgram(L"\"" + ttxtest::WindowsPath(TTX_SETUP_PATH) + L"\" /S" + arguments, kSetupTimeoutMs);
}

// Runs the uninstaller of the installation in `folder` silently and waits
// for it.  It runs from a copy elsewhere, as the uninstaller copies itself
// when started directly, so that it can delete its own file and its exit
// code comes back.
int RunUninstaller(const std::wstring& folder, const std::wstring& arguments = {}) {
  const std::wstring copy = ttx::Widen(ttxtest::ScratchFile("lumiview-uninstall.exe"));
  if (!CopyFileW((folder + L"\\uninstall.exe").c_str(), copy.c_str(), FALSE)) return -1;
  // "_?=" takes the rest of the command line, spaces included, unquoted.
  const int code = ttxtest::RunProgram(L"\"" + copy + L"\" /S" + arguments + L" _?=" + folder, kSetupTimeoutMs);
  DeleteFileW(copy.c_str());
  return code;
}

// Keeps Wine from loading the module `name` (one not ending in .dll) in the
// programs started while it lives: an empty load order in the prefix's
// DllOverrides, which every new process reads.
class CDisabledModule {
 public:
  explicit CDisabledModule(const wchar_t* name) : m_name(name) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kOverridesKey, m_name, REG_SZ, L"", sizeof(wchar_t));
  }
  CDisabledModule(const CDisabledModule&) = delete;
  CDisabledModule& operator=(const CDisabledModule&) = delete;
  ~CDisabledModule() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverridesKey, m_name); }

 private:
  static constexpr wchar_t kOverridesKey[] = L"Software\\Wine\\DllOverrides";
  const wchar_t* m_name;
};

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kUserDataKey);
    CoUninitialize();
  }
};

TEST_F(InstallerTest, InstallsRunsTheDemoAndUninstallsAllButTheUsersData) {
  const Footprint before = MachineFootprint();
  const std::wstring folder = KnownFolder(FOLDERID_ProgramFiles) + L"\\T\u00e9l\u00e9texte \u00d8rsted\\Obsidane Teletext";
  ASSERT_EQ(RunSetup(L" /D=" + folder), 0);

  const Footprint installed = MachineFootprint();
  SaveInstalledLines(ttxtest::LinesAdded(before, installed));
  for (const wchar_t* file : kInstalledFiles) EXPECT_TRUE(FileExists(folder + L"\\" + file)) << ttx::Narrow(file);
  EXPECT_TRUE(FileExists(KnownFolder(FOLDERID_CommonPrograms) + L"\\Obsidane Teletext.lnk"));
  const std::wstring classes = L"value HKLM\\Software\\Classes\\";
  const std::wstring registered[] = {
      classes + L"CLSID\\" + kServerClsid + L"\\InprocServer32 [] = \"" + folder + L"\\lumiserver.dll\"",
      classes + L"CLSID\\" + kServerClsid + L" [AppID] = \"" + kProxyAppId + L"\"",
      classes + L"AppID\\" + kProxyAppId + L" [DllSurrogate] = \"" + folder + L"\\lumiproxy.exe\"",
      classes + L"CLSID\\" + kVbiSinkClsid + L"\\InprocServer32 [] = \"" + folder + L"\\lumivbi.ax\"",
      L"value HKLM\\Software\\Velmor Tessaline\\lumiview [Dump File] = \"" + folder + L"\\Demo\\demo-service.dump\"",
      L"value HKLM\\" + std::wstring(kUninstallKey) + L" [InstallLocation] = \"" + folder + L"\"",
      L"value HKLM\\" + std::wstring(kUninstallKey) + L" [UninstallString] = \"\"" + folder + L"\\uninstall.exe\"\"",
  };
  for (const std::wstring& line : registered) EXPECT_EQ(installed.count(line), 1u) << ttx::Narrow(line, CP_UTF8);

  {
    ttxtest::CViewerProcess viewer(L"", folder + L"\\lumiview.exe");
    ASSERT_TRUE(viewer.Started());
    ASSERT_TRUE(viewer.WaitForWindows(60s)) << "no frame window with its status bar and page window";
    const ttxtest::ViewerWindows windows = viewer.Windows();
    const auto pagePane = [&] { return ttxtest::StatusPaneText(windows.statusBar, ttxtest::kPagePane); };
    EXPECT_TRUE(WaitFor([&] { return pagePane() == L"Page 100"; }, 60s))
        << "page pane: " << ttx::Narrow(pagePane(), CP_UTF8);
    int drawn = 0;
    EXPECT_TRUE(WaitFor([&] { return (drawn = ttxtest::CountNonBlack(ttxtest::ClientPixels(windows.page))) > 5000; }, 60s))
        << "non-black pixels: " << drawn;
    const std::vector<DWORD> hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe");
    ASSERT_EQ(hosts.size(), 1u) << "COM did not start the surrogate host";
    EXPECT_EQ(ttx::Narrow(ProcessPath(hosts[0]), CP_UTF8), ttx::Narrow(folder + L"\\lumiproxy.exe", CP_UTF8));
    // The toolbar's buttons are drawn once the viewer has done its idle work.
    EXPECT_TRUE(ttxtest::WaitForQueue(windows.frame, 30s));
    EXPECT_HR(ttxtest::SaveWindowScreenshot(windows.frame, "installed-viewer-page100"), S_OK);

    // The viewer has made its own shell registrations by now.
    const Footprint running = MachineFootprint();
    EXPECT_EQ(RunUninstaller(folder), kExitProgramRunning);
    EXPECT_EQ(RunSetup(), kExitProgramRunning);
    const Footprint refused = MachineFootprint();
    EXPECT_TRUE(refused == running) << Difference(running, refused);

    EXPECT_TRUE(viewer.Close(60s)) << "the viewer did not end after WM_CLOSE";
  }
  std::vector<DWORD> hosts;
  EXPECT_TRUE(WaitFor([&] { return (hosts = ttxtest::ProcessesNamed(L"lumiproxy.exe")).empty(); }, 60s))
      << "the surrogate host did not end after the viewer";
  for (DWORD host : hosts) ttxtest::EndProcess(host);  // started by COM for this test

  // The viewer wrote its settings at its end; a favourite as the user keeps one.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kViewerSettingsKey));
  WriteString(HKEY_CURRENT_USER, kFavoritesKey, L"100", L"News");

  ASSERT_EQ(RunUninstaller(folder), 0);
  const Footprint after = MachineFootprint();
  EXPECT_TRUE(after == before) << Difference(before, after);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kFavoritesKey, L"100"), L"News");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kViewerSettingsKey));
}

TEST_F(InstallerTest, WithACaptureDeviceUpgradesInPlaceAndTheBoxRemovesTheUsersData) {
  // A machine with a video capture device receives from it: the setup
  // program leaves the demo recording unchosen.
  ASSERT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), true), S_OK);
  const Footprint before = MachineFootprint();
  ASSERT_EQ(RunSetup(), 0);
  const std::wstring folder = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation");
  EXPECT_EQ(ttx::Narrow(folder), ttx::Narrow(KnownFolder(FOLDERID_ProgramFiles) + L"\\Velmor Tessaline\\lumiview"));
  EXPECT_EQ(ttx::Narrow(ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, L"Dump File")), "");
  const Footprint installed = MachineFootprint();

  // An older viewer in the installation: the new one replaces it, and
  // everything else stays as the first install left it, the choice of
  // source included.
  const std::wstring viewer = folder + L"\\lumiview.exe";
  { std::ofstream(ttx::Narrow(viewer), std::ios::binary | std::ios::trunc) << "MZ an older viewer"; }
  ASSERT_EQ(RunSetup(), 0);
  const Footprint upgraded = MachineFootprint();
  EXPECT_TRUE(upgraded == installed) << Difference(installed, upgraded);
  EXPECT_TRUE(ttxtest::ReadWholeFile(ttx::Narrow(viewer)) ==
              ttxtest::ReadWholeFile(ttx::Narrow(ttxtest::WindowsPath(TTX_SETUP_STAGE_DIR "/lumiview.exe"))));

  WriteString(HKEY_CURRENT_USER, kFavoritesKey, L"100", L"News");
  WriteString(HKEY_CURRENT_USER, kViewerSettingsKey, L"Font", L"Courier New");
  ASSERT_EQ(RunUninstaller(folder, L" /RemoveUserSettings"), 0);
  const Footprint after = MachineFootprint();
  EXPECT_TRUE(after == before) << Difference(before, after);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserDataKey));
  // Wine keeps the device category's emptied "Instance" key: the picture of
  // the machine was taken with the device.
  EXPECT_HR(ttxtest::RegisterDll(ttxtest::VbiCapturePath(), false), S_OK);
}

TEST_F(InstallerTest, AComponentThatRefusesToRegisterTakesTheWholeInstallBack) {
  const Footprint before = MachineFootprint();
  {
    const CDisabledModule unloadable(L"lumivbi.ax");  // so its registration fails
    EXPECT_EQ(RunSetup(), kExitRegistrationFailed);
  }
  const Footprint after = MachineFootprint();
  EXPECT_TRUE(after == before) << Difference(before, after);
}

}  // namespace
