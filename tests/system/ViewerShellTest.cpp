// lumiview.exe's start-up and its part in the family of sibling
// applications, through the real program: started with a command line or
// by the shell, watched from outside (its windows, its registry writes, its
// exit code) and spoken to as a family member would, with the test sibling
// (tools/familysibling) as the other member.  The server and the surrogate
// host are registered and "Dump File" points at a generated service, as
// make run sets them up.  Runs under Xvfb in a Wine of its own, so the only
// family windows and registry keys are the test's.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "FamilySibling.h"
#include "FamilyTestSupport.h"
#include "HostProcess.h"
#include "HostTestFiles.h"
#include "PageAddress.h"
#include "PageFile.h"
#include "PixelImage.h"
#include "Screenshot.h"
#include "TextConversion.h"
#include "ViewerDriver.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace {

using namespace std::chrono_literals;
using ttxtest::CSiblingProcess;
using ttxtest::CViewerProcess;
using ttxtest::PumpUntil;
using ttxtest::WaitFor;

constexpr wchar_t kSettingsKey[] = L"Software\\Velmor Tessaline\\Obsidane Teletext\\Settings";
constexpr wchar_t kAppPathKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\lumiview.exe";
constexpr wchar_t kSplashClass[] = L"TtxSplashWindow";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kApplicationName[] = L"Obsidane Teletext";
// What a program returns when its start-up failed.
constexpr DWORD kFailedStartExitCode = static_cast<DWORD>(-1);

UINT FamilyMessage(const wchar_t* name) { return RegisterWindowMessageW(name); }

// The texts of the child windows of `window`, in creation order.
std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    texts.push_back(ttxtest::WindowText(child));
  return texts;
}

bool AnyContains(const std::vector<std::wstring>& texts, const std::wstring& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.find(part) != t.npos; });
}

// The exit code of a process, read through a handle taken while it runs.
class CExitCode {
 public:
  explicit CExitCode(DWORD processId)
      : m_process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId)) {}
  ~CExitCode() {
    if (m_process) CloseHandle(m_process);
  }
  CExitCode(const CExitCode&) = delete;
  CExitCode& operator=(const CExitCode&) = delete;

  // STILL_ACTIVE while it runs; 0xDEAD when it could not be watched.
  DWORD Get() const {
    DWORD code = 0xDEAD;
    if (m_process) GetExitCodeProcess(m_process, &code);
    return code;
  }

 private:
  HANDLE m_process;
};

// A registry value as stored: its type and bytes.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const StoredValue&) const = default;
};

StoredValue Dword(DWORD value) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
  return {REG_DWORD, {bytes, bytes + sizeof value}};
}

StoredValue Text(const std::wstring& value) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  return {REG_SZ, {bytes, bytes + (value.size() + 1) * sizeof(wchar_t)}};
}

StoredValue Bytes(DWORD type, size_t count, BYTE fill) { return {type, std::vector<BYTE>(count, fill)}; }

std::optional<StoredValue> ReadValue(HKEY root, const wchar_t* key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  StoredValue value{type, std::vector<BYTE>(size)};
  if (RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, value.data.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  value.data.resize(size);
  return value;
}

void WriteValue(HKEY root, const wchar_t* key, const wchar_t* name, const StoredValue& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(opened, name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

std::string Describe(const std::optional<StoredValue>& value) {
  if (!value) return "missing";
  std::string text = "type " + std::to_string(value->type) + ", " + std::to_string(value->data.size()) + " bytes";
  if (value->type == REG_DWORD && value->data.size() == 4)
    text += ", " + std::to_string(*reinterpret_cast<const DWORD*>(value->data.data()));
  return text;
}

std::wstring ShortPath(const std::wstring& path) {
  wchar_t shortPath[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  return length && length < MAX_PATH ? shortPath : path;
}

// The shared fixture of the real viewer's tests: the prefix prepared as
// make run prepares it, the profile cleared, and the surrogate host ended
// after each test.  These tests start their viewers themselves, with their
// own command lines and with siblings already running.
class ViewerShellTest : public ttxtest::ViewerTest {
 protected:
  // Starts the viewer and waits for its frame; a failure ends the test.
  static void Start(CViewerProcess& viewer) {
    ASSERT_TRUE(viewer.Started());
    ASSERT_TRUE(viewer.WaitForWindows(60s)) << "no frame window with its status bar and page window";
  }
  // Closes the viewer as a person would, so that it lets go of the
  // surrogate host (ended by force, it would keep the host alive).
  static void Close(CViewerProcess& viewer) {
    EXPECT_TRUE(viewer.Close(60s)) << "the viewer did not end after WM_CLOSE";
  }
};

// ---- the family ----

TEST_F(ViewerShellTest, ItAnnouncesItselfAndListsAnAnnouncingMemberOnce) {
  CSiblingProcess radio(L"--id 7 --probe-answer 0 --armchair-mode 3 --armchair-app 6");
  ASSERT_TRUE(radio.Started());
  CViewerProcess viewer;
  Start(viewer);
  const HWND family = ttxtest::FamilyWindowOfProcess(viewer.Id());
  ASSERT_NE(family, nullptr) << "the viewer has no family window";
  EXPECT_EQ(ttxtest::WindowText(family), L"QorFamily");
  EXPECT_FALSE(IsWindowVisible(family));

  // Its announcement, answered by the radio, which owns the armchair state.
  EXPECT_EQ(radio.Received(), (std::vector<std::string>{
                                  "WM_QOR_FAMILYAPPSTARTING 2 0",
                                  "WM_QOR_GETARMCHAIRMODE 2 0",
                                  "WM_QOR_GETARMCHAIRAPPLICATION 2 0",
                                  "WM_QOR_NOQUITARMCHAIRMODEONDEACTIVATE 2 0",
                              }));
  EXPECT_EQ(SendMessageW(family, FamilyMessage(L"WM_QOR_GETARMCHAIRMODE"), 7, 0), 3);
  EXPECT_EQ(SendMessageW(family, FamilyMessage(L"WM_QOR_GETARMCHAIRAPPLICATION"), 7, 0), 6);

  // The radio, listed from the answer, announces itself twice more.
  EXPECT_EQ(radio.Control(ttxtest::kSiblingAnnounce), 1);
  EXPECT_EQ(radio.Control(ttxtest::kSiblingAnnounce), 1);
  // The liveness probe is answered with the viewer's id and changes nothing.
  EXPECT_EQ(SendMessageW(family, FamilyMessage(L"WM_QOR_FAMILYAPPDYING"), 0, 0), 2);

  // Each dying notice of a listed member makes the viewer probe the family
  // before it drops the entry (the radio answers the probe with 0): one
  // probe in all shows one entry.
  EXPECT_EQ(radio.Control(ttxtest::kSiblingSendDying, 7), 1);
  EXPECT_EQ(radio.Control(ttxtest::kSiblingSendDying, 7), 1);
  const auto received = radio.Received();
  EXPECT_EQ(std::count(received.begin(), received.end(), "WM_QOR_FAMILYAPPDYING 0 0"), 1)
      << "probes of the radio: one per entry of 7 in the viewer's list";
  Close(viewer);
}

// A family window of the test's own that answers the viewer's dying notice
// by asking the dying viewer again, as a peer's handler may.
class CAskBackWindow {
 public:
  explicit CAskBackWindow(HWND viewerFamily) {
    asked = viewerFamily;
    answers.clear();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TtxAskBackWindow";
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"QorFamily", WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  ~CAskBackWindow() { DestroyWindow(m_window); }
  bool Created() const { return m_window != nullptr; }

  static inline HWND asked = nullptr;
  // The viewer's answers to the liveness probe and to a dying notice of 7.
  static inline std::vector<LRESULT> answers;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT dying = FamilyMessage(L"WM_QOR_FAMILYAPPDYING");
    if (message == dying && wParam == 2) {
      answers.push_back(SendMessageW(asked, dying, 0, 0));
      answers.push_back(SendMessageW(asked, dying, 7, 0));
      return 9;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND m_window;
};

TEST_F(ViewerShellTest, WhileItEndsItAnswersDyingNoticesWith0AndChangesNothing) {
  // Listed by the viewer; it answers the probe with 0, so a viewer still
  // alive would probe it and drop it on a dying notice of 7.
  CSiblingProcess radio(L"--id 7 --probe-answer 0");
  ASSERT_TRUE(radio.Started());
  CViewerProcess viewer;
  Start(viewer);
  const HWND family = ttxtest::FamilyWindowOfProcess(viewer.Id());
  ASSERT_NE(family, nullptr);
  CAskBackWindow askBack(family);
  ASSERT_TRUE(askBack.Created());

  // The viewer's dying notice comes to this thread's window: handle
  // messages while it ends.
  PostMessageW(viewer.Windows().frame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return viewer.WaitForEnd(0ms); }, 60s)) << "the viewer did not end";
  EXPECT_EQ(CAskBackWindow::answers, (std::vector<LRESULT>{0, 0}));
  EXPECT_TRUE(radio.HasReceived("WM_QOR_FAMILYAPPDYING 2 0"));
  EXPECT_FALSE(radio.HasReceived("WM_QOR_FAMILYAPPDYING 0 0")) << "a dying viewer probed the family";
}

TEST_F(ViewerShellTest, KillYourselfClosesTheViewerOnlyWhenItNamesTheViewer) {
  CSiblingProcess remote(L"--id 3");
  ASSERT_TRUE(remote.Started());
  CViewerProcess viewer;
  Start(viewer);
  const CExitCode exitCode(viewer.Id());
  const HWND frame = viewer.Windows().frame;

  for (LPARAM other : {LPARAM{5}, LPARAM{0}, LPARAM{-2}, LPARAM{0x102}}) {
    SCOPED_TRACE(testing::Message() << "target " << other);
    remote.Control(ttxtest::kSiblingSendKill, other);
    EXPECT_TRUE(remote.HasReceived("WM_QOR_KILLYOURSELF 3 " + std::to_string(other)));
  }
  // A close request is posted to the frame: a page change posted after it
  // comes through only once any earlier request has been handled.
  const ttx::PageAddress missing{ttx::kCurrentStation, 0, 0x99, 0, {}};
  PostMessageW(frame, RegisterWindowMessageW(L"WM_TT_GOTOPAGE"), ttx::PackPageAddress(missing), 0);
  EXPECT_TRUE(WaitFor(
      [&] { return ttxtest::StatusPaneText(viewer.Windows().statusBar, ttxtest::kPagePane) == L"Page 899"; }, 30s));
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(exitCode.Get(), STILL_ACTIVE);

  remote.Control(ttxtest::kSiblingSendKill, 2);
  ASSERT_TRUE(viewer.WaitForEnd(60s)) << "asked to close, the viewer still runs";
  EXPECT_EQ(exitCode.Get(), 0u);
  EXPECT_TRUE(remote.WaitForReceived("WM_QOR_FAMILYAPPDYING 2 0"));
}

// ---- the shell's registry ----

class ShellRegistrationTest : public ViewerShellTest {
 protected:
  void SetUp() override {
    ViewerShellTest::SetUp();
    Clean();
  }
  void TearDown() override {
    Clean();
    ViewerShellTest::TearDown();
  }
  static void Clean() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPathKey);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Teletext");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".tt2");
  }
  static std::wstring Program() { return ShortPath(ttxtest::LumiViewPath()); }
};

TEST_F(ShellRegistrationTest, AFirstStartRegistersItsAppPathAndTakesTheFreeExtension) {
  CViewerProcess viewer;
  Start(viewer);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr), Text(Program()));
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command", nullptr), Text(Program() + L" \"%1\""));
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L".tt2", nullptr), Text(L"Teletext"));
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L".tt2\\ShellNew", L"NullFile"), Text(L""));
  Close(viewer);
}

TEST_F(ShellRegistrationTest, AnAppPathAndAnExtensionOfOthersAreLeftAloneAndTheTypeIsRewritten) {
  WriteValue(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr, Text(L"D:\\Elsewhere\\lumiview.exe"));
  WriteValue(HKEY_CLASSES_ROOT, L".tt2", nullptr, Text(L"OtherType"));
  WriteValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command", nullptr, Text(L"C:\\old\\viewer.exe \"%1\""));
  CViewerProcess viewer;
  Start(viewer);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr), Text(L"D:\\Elsewhere\\lumiview.exe"));
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L".tt2", nullptr), Text(L"OtherType"));
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L".tt2\\ShellNew", L"NullFile"), std::nullopt);
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command", nullptr), Text(Program() + L" \"%1\""));
  Close(viewer);
}

// ---- the command line ----

TEST_F(ViewerShellTest, EmbeddingStartsMinimisedWithoutTheSplash) {
  CViewerProcess viewer(L"-Embedding");
  ASSERT_TRUE(viewer.Started());
  // Watched until the frame is up.  The deterministic check of the splash
  // is in the failing start below, where start-up stops with it shown.
  bool splashSeen = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        splashSeen = splashSeen || ttxtest::FindProcessWindow(viewer.Id(), kSplashClass);
        return ttxtest::FindViewerWindows().Complete();
      },
      60s));
  const HWND frame = ttxtest::FindViewerWindows().frame;
  EXPECT_TRUE(WaitFor([&] { return IsIconic(frame) != FALSE; }, 10s)) << "the frame is not minimised";
  EXPECT_FALSE(splashSeen);
  Close(viewer);
}

// A page file of one empty page at `path`.
void WriteOneEmptyPage(const std::wstring& path) {
  ttx::PageFile file;
  file.Pages.resize(1);
  ttx::ClearPageRecord(file.Pages[0]);
  ASSERT_TRUE(ttxtest::WritePageFileAt(path, file));
}

TEST_F(ViewerShellTest, AFileNameOnTheCommandLineOpensThatFileInsteadOfPage100) {
  // A page file under a name beyond ASCII.
  const std::wstring folder = L"C:\\Teletext Pages";
  const std::wstring path = folder + L"\\Nachrichten \u00e4.tt2";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteOneEmptyPage(path));

  CViewerProcess viewer(L"\"" + path + L"\"");
  Start(viewer);
  const HWND frame = viewer.Windows().frame;
  EXPECT_TRUE(WaitFor([&] { return ttxtest::WindowText(frame) == L"Nachrichten \u00e4.tt2 - Obsidane Teletext"; }, 10s))
      << "title: " << testing::PrintToString(ttxtest::WindowText(frame));
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(ttxtest::StatusPaneText(viewer.Windows().statusBar, ttxtest::kPagePane), L"");
  EXPECT_TRUE(ttxtest::WaitForQueue(frame, 30s));
  EXPECT_EQ(ttxtest::FindProcessWindow(viewer.Id(), kDialogClass), nullptr) << "the file was read without a complaint";
  Close(viewer);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(ShellRegistrationTest, TheShellOpensAPageFileInTheViewerOnceTheViewerHasTakenTheType) {
  {
    CViewerProcess firstStart;
    Start(firstStart);
    Close(firstStart);
  }
  ASSERT_EQ(ReadValue(HKEY_CLASSES_ROOT, L".tt2", nullptr), Text(L"Teletext"));
  const std::wstring folder = L"C:\\Teletext Pages";
  const std::wstring path = folder + L"\\Wetter heute.tt2";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteOneEmptyPage(path));

  // Opened as a double click in a folder window opens it.
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  open.lpVerb = L"open";
  open.lpFile = path.c_str();
  open.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&open)) << "error " << GetLastError();
  ASSERT_NE(open.hProcess, nullptr) << "the shell started no process";
  CViewerProcess viewer(CViewerProcess::Existing{GetProcessId(open.hProcess)});
  CloseHandle(open.hProcess);

  Start(viewer);
  const HWND frame = viewer.Windows().frame;
  DWORD frameProcess = 0;
  GetWindowThreadProcessId(frame, &frameProcess);
  EXPECT_EQ(frameProcess, viewer.Id()) << "the viewer on screen is not the one the shell started";
  EXPECT_TRUE(WaitFor([&] { return ttxtest::WindowText(frame) == L"Wetter heute.tt2 - Obsidane Teletext"; }, 10s))
      << "title: " << testing::PrintToString(ttxtest::WindowText(frame));
  EXPECT_TRUE(ttxtest::WaitForQueue(frame, 30s));
  EXPECT_EQ(ttxtest::FindProcessWindow(viewer.Id(), kDialogClass), nullptr) << "the file was read without a complaint";
  Close(viewer);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(folder.c_str());
}

// ---- the About box ----

TEST_F(ViewerShellTest, BothAboutCommandsOpenTheAboutBox) {
  CViewerProcess viewer;
  Start(viewer);
  const HWND frame = viewer.Windows().frame;
  for (UINT command : {UINT{CmdAbout}, UINT{CmdAppAbout}}) {
    SCOPED_TRACE(testing::Message() << "command " << command);
    PostMessageW(frame, WM_COMMAND, command, 0);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (about = ttxtest::FindProcessWindow(viewer.Id(), kDialogClass)) != nullptr; }, 30s));
    EXPECT_EQ(ttxtest::WindowText(about), L"About Obsidane Teletext");
    EXPECT_EQ(ttxtest::WindowText(GetDlgItem(about, IDC_ABOUT_TITLE)), L"Obsidane Teletext Version 1.0");
    if (command == CmdAbout) {
      // The client area once its texts are drawn (without a window manager
      // Wine draws no caption).
      const auto textPixels = [&] {
        const ttxtest::PixelImage pixels = ttxtest::ClientPixels(about);
        return pixels.Count(0, 0, pixels.width, pixels.height, RGB(0, 0, 0));
      };
      EXPECT_TRUE(WaitFor([&] { return textPixels() > 500; }, 30s)) << "the About box shows no text";
      EXPECT_EQ(ttxtest::SaveScreenshot(about, "viewer-about"), S_OK);
    }
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }, 30s)) << "OK did not close the About box";
  }
  EXPECT_TRUE(IsWindow(frame));
  Close(viewer);
}

// ---- the settings ----

struct SettingValue {
  const wchar_t* name;
  StoredValue stored;
};

// The profile's "Settings" values as the viewer leaves them at exit.
void ExpectSettings(const std::vector<SettingValue>& expected) {
  for (const SettingValue& value : expected) {
    SCOPED_TRACE(ttx::Narrow(value.name));
    const auto stored = ReadValue(HKEY_CURRENT_USER, kSettingsKey, value.name);
    EXPECT_TRUE(stored == value.stored) << "stored: " << Describe(stored) << "; expected " << Describe(value.stored);
  }
}

const std::vector<SettingValue> kFreshDefaults = {
    {L"AutoSubPages", Dword(1)}, {L"ShowLinks", Dword(1)}, {L"FontName", Text(L"Lucida Console")},
    {L"SyncOnStart", Dword(0)},  {L"LiveTime", Dword(1)},  {L"fAlternateCharacterSet", Dword(0)},
};

class SettingsAtExitTest : public ViewerShellTest {
 protected:
  static void RunAndClose() {
    CViewerProcess viewer;
    Start(viewer);
    Close(viewer);
  }
};

TEST_F(SettingsAtExitTest, AFreshProfileStartsWithTheDefaultsAndWritesThemAtExit) {
  RunAndClose();
  ExpectSettings(kFreshDefaults);
}

TEST_F(SettingsAtExitTest, ValuesWrittenAtExitAreReadAtTheNextStart) {
  // SyncOnStart stays 0: on, the viewer would set the clock.
  const std::vector<SettingValue> before = {
      {L"AutoSubPages", Dword(0)}, {L"ShowLinks", Dword(0)},   {L"FontName", Text(L"Courier New")},
      {L"SyncOnStart", Dword(0)},  {L"LiveTime", Dword(0)},    {L"fAlternateCharacterSet", Dword(9)},
  };
  for (const SettingValue& value : before) WriteValue(HKEY_CURRENT_USER, kSettingsKey, value.name, value.stored);
  RunAndClose();
  // Every value but the last is what a default would not give; 9 counts as
  // on and comes back as 1, so the values were read and written again.
  ExpectSettings({
      {L"AutoSubPages", Dword(0)}, {L"ShowLinks", Dword(0)},   {L"FontName", Text(L"Courier New")},
      {L"SyncOnStart", Dword(0)},  {L"LiveTime", Dword(0)},    {L"fAlternateCharacterSet", Dword(1)},
  });
}

TEST_F(SettingsAtExitTest, ValuesOfTheWrongTypeOrAnAbsurdSizeTakeTheDefaults) {
  const std::vector<SettingValue> bad = {
      {L"AutoSubPages", Text(L"0")},
      {L"ShowLinks", Bytes(REG_BINARY, 2, 0)},
      {L"FontName", Text(std::wstring(40000, L'W'))},
      {L"SyncOnStart", Bytes(REG_QWORD, 8, 1)},
      {L"LiveTime", Bytes(REG_DWORD, 64, 0)},
      {L"fAlternateCharacterSet", Text(L"1")},
  };
  for (const SettingValue& value : bad) WriteValue(HKEY_CURRENT_USER, kSettingsKey, value.name, value.stored);
  RunAndClose();
  ExpectSettings(kFreshDefaults);
}

// ---- a server that cannot be created ----

struct FailedStartCase {
  const char* name;
  const wchar_t* arguments;
  bool splash;
};

class FailedStartTest : public ViewerShellTest, public testing::WithParamInterface<FailedStartCase> {
 protected:
  void SetUp() override {
    ViewerShellTest::SetUp();
    // A host still serving from an earlier test would be found without the
    // registry: wait for it to end after its last client.
    ASSERT_TRUE(WaitFor([] { return ttxtest::ProcessesNamed(L"lumiproxy.exe").empty(); }, 60s))
        << "the surrogate host of an earlier test still runs";
    ASSERT_EQ(ttxtest::RegisterDll(ttxtest::LumiServerPath(), false), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(ttxtest::RegisterDll(ttxtest::LumiServerPath(), true), S_OK);
    ViewerShellTest::TearDown();
  }
};

// The client area of `window` equals the splash picture the viewer carries
// (the test links the same resources).
bool ShowsTheSplashPicture(HWND window) {
  const HBITMAP picture = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0));
  const ttxtest::PixelImage expected = ttxtest::BitmapPixels(picture);
  DeleteObject(picture);
  const ttxtest::PixelImage shown = ttxtest::ClientPixels(window);
  return !expected.Empty() && shown.width == expected.width && shown.height == expected.height &&
         shown.pixels == expected.pixels;
}

TEST_P(FailedStartTest, TheMessageBoxSaysSoAndTheViewerEndsOnceItIsDismissed) {
  CSiblingProcess radio(L"--id 7");
  ASSERT_TRUE(radio.Started());
  CViewerProcess viewer(GetParam().arguments);
  ASSERT_TRUE(viewer.Started());
  const CExitCode exitCode(viewer.Id());

  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = ttxtest::FindProcessWindow(viewer.Id(), kDialogClass)) != nullptr; }, 60s))
      << "no message box";
  EXPECT_EQ(ttxtest::WindowText(box), kApplicationName);
  const auto texts = ChildTexts(box);
  EXPECT_TRUE(AnyContains(texts, L"Teletext was unable to load correctly [Error 80040154]."))
      << "the class is not registered; texts: " << testing::PrintToString(texts);
  const HWND frame = ttxtest::FindViewerWindows().frame;
  EXPECT_FALSE(frame && IsWindowVisible(frame)) << "a frame shown without its server";

  // Start-up stopped with the splash up, unless the launch was embedded.
  const HWND splash = ttxtest::FindProcessWindow(viewer.Id(), kSplashClass);
  EXPECT_EQ(splash != nullptr, GetParam().splash);
  if (splash) {
    // The box moves aside, uncovering the splash, which repaints.
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return ShowsTheSplashPicture(splash); }, 30s)) << "the splash shows its picture";
    EXPECT_EQ(ttxtest::SaveWindowScreenshot(splash, "viewer-splash"), S_OK);
  }

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(viewer.WaitForEnd(60s)) << "the viewer still runs after its message box";
  EXPECT_EQ(exitCode.Get(), kFailedStartExitCode);
  EXPECT_TRUE(radio.WaitForReceived("WM_QOR_FAMILYAPPDYING 2 0")) << "the family window did not say goodbye";
}

const FailedStartCase kFailedStarts[] = {
    {"Plain", L"", true},
    {"Embedded", L"-Embedding", false},
};

INSTANTIATE_TEST_SUITE_P(Launches, FailedStartTest, testing::ValuesIn(kFailedStarts),
                         [](const testing::TestParamInfo<FailedStartCase>& param) { return param.param.name; });

}  // namespace
