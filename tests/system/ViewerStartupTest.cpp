// The pieces of the viewer's start-up around its frame, under Xvfb in a
// Wine of its own: the App Paths entry, the page-file type, the splash
// window and the About box.  The registry keys they write are those of the
// run's own prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "AboutDialog.h"
#include "GdiHandles.h"
#include "PixelImage.h"
#include "ProgramPaths.h"
#include "RegKey.h"
#include "Screenshot.h"
#include "ShellRegistration.h"
#include "SplashWindow.h"
#include "ViewerIds.h"

namespace ttx::shell {
namespace {

// App Paths root under HKEY_LOCAL_MACHINE; each test appends an executable name to it and deletes,
// writes or reads the entry there.
constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// Machine-wide key whose "Splash" value SetMachineSplash writes; SplashWindowTest deletes it
// before and after each test so one test's picture cannot size another test's window.
constexpr wchar_t kAdaptationsKey[] = L"Software\\Velmor Tessaline\\lumiview\\Adaptations";

// Joins the temp path, which GetTempPathW ends with a backslash, with `name` and creates that
// folder; CreateDirectoryW failing because the folder exists is ignored, so calls with the same
// name share one folder.
std::wstring TempDirectory(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring directory = std::wstring(temp) + name;
  CreateDirectoryW(directory.c_str(), nullptr);
  return directory;
}

// Opening with query rights only; a missing key gives nullopt, otherwise ReadString's answer for
// `name`, which the tests expect to be nullopt for a key holding no value.
std::optional<std::wstring> DefaultValue(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
  com::CRegKey opened;
  if (opened.Open(root, key.c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  return opened.ReadString(name);
}

// Creates the key if needed and stores a REG_SZ default value whose size counts the terminating
// null: "OtherType" is 9 characters, so (9 + 1) * 2 = 20 bytes. A failed ASSERT returns only from
// this helper.
void SetDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value) {
  com::CRegKey created;
  ASSERT_EQ(created.Create(root, key.c_str(), KEY_SET_VALUE), ERROR_SUCCESS);
  RegSetValueExW(created.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates or truncates `path` to zero bytes; the splash tests use such an empty file as a picture
// that cannot be read.
void TouchFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(AppPathTest, ANewEntryNamesTheProgramByItsShortPath) {
  const std::wstring directory = TempDirectory(L"Velmor Long Directory Name");
  const std::wstring program = directory + L"\\lumiview.exe";
  TouchFile(program);
  // Removing any earlier entry matters because RegisterAppPath leaves existing entries alone, as
  // AnExistingEntryIsNeverOverwritten shows.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kAppPathsKey) + L"\\lumiview.exe").c_str());

  RegisterAppPath(2, directory);
  const auto value = DefaultValue(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"\\lumiview.exe");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, ui::ShortPathOf(program));
  // The folder name contains spaces, so a space in the value means the long form was stored; the
  // narrowing copy to std::string is enough for these ASCII paths.
  EXPECT_EQ(value->find(L' '), std::wstring::npos) << "not the short form: " << std::string(value->begin(), value->end());
  wchar_t longForm[MAX_PATH] = {};
  // Expanding the short form again must name the file created above; the final TRUE makes the
  // ordinal comparison ignore case.
  ASSERT_NE(GetLongPathNameW(value->c_str(), longForm, MAX_PATH), 0u);
  EXPECT_EQ(CompareStringOrdinal(longForm, -1, program.c_str(), -1, TRUE), CSTR_EQUAL);
}

// No program file is created in this folder, so the expected value is the plain joined path,
// spaces included.
TEST(AppPathTest, AProgramNotInstalledThereIsNamedByItsFullPath) {
  const std::wstring directory = TempDirectory(L"family-apps");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kAppPathsKey) + L"\\Velmor Radio.exe").c_str());
  RegisterAppPath(7, directory);
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"\\Velmor Radio.exe"),
            directory + L"\\Velmor Radio.exe");
}

TEST(AppPathTest, AnExistingEntryIsNeverOverwritten) {
  const std::wstring key = std::wstring(kAppPathsKey) + L"\\lumiview.exe";
  SetDefaultValue(HKEY_LOCAL_MACHINE, key, L"D:\\Elsewhere\\lumiview.exe");
  RegisterAppPath(2, TempDirectory(L"family-apps"));
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, key), L"D:\\Elsewhere\\lumiview.exe");

  // Even an entry without a value stays as it is.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  // A key created with no value still counts as existing: RegisterAppPath must not fill it, so the
  // default value stays absent.
  com::CRegKey empty;
  ASSERT_EQ(empty.Create(HKEY_LOCAL_MACHINE, key.c_str(), KEY_READ), ERROR_SUCCESS);
  RegisterAppPath(2, TempDirectory(L"family-apps"));
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, key), std::nullopt);
}

TEST(AppPathTest, AnIdentifierOutsideTheFamilyRegistersNothing) {
  com::CRegKey appPaths;
  ASSERT_EQ(appPaths.Create(HKEY_LOCAL_MACHINE, kAppPathsKey, KEY_READ), ERROR_SUCCESS);
  // The fourth out-parameter of RegQueryInfoKeyW is the subkey count; comparing it before and
  // after shows whether any entry was added.
  DWORD before = 0;
  RegQueryInfoKeyW(appPaths.Get(), nullptr, nullptr, nullptr, &before, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  // Each identifier, including a negative one, is expected to add no subkey under App Paths.
  for (family::AppId id : {9, -1, 1000}) RegisterAppPath(id, TempDirectory(L"family-apps"));
  DWORD after = 0;
  RegQueryInfoKeyW(appPaths.Get(), nullptr, nullptr, nullptr, &after, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  EXPECT_EQ(after, before);
}

class PageFileTypeTest : public testing::Test {
 protected:
  // Deleting both keys gives every test a fresh start; TearDown reuses this so no test leaves keys
  // behind.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Teletext");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".tt2");
  }
  void TearDown() override { SetUp(); }

  // The registered commands are expected to name the program by its short path, matching the form
  // used for App Paths.
  static std::wstring Program() { return ui::ShortPathOf(ui::ProgramFile()); }
};

TEST_F(PageFileTypeTest, AFreeExtensionIsAssociatedWithTheTypeAndItsCommands) {
  RegisterPageFileType();
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext"), L"Teletext");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\DefaultIcon"), Program() + L",0");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command"), Program() + L" \"%1\"");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\print\\command"), Program() + L" /p \"%1\"");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\printto\\command"),
            Program() + L" /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2"), L"Teletext");
  // An empty string means NullFile exists with an empty value; nullopt, as in the next test, means
  // it does not exist.
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2\\ShellNew", L"NullFile"), L"");
}

// An extension claimed by another type keeps its value and gets no ShellNew entry, yet the
// Teletext type keys are still rewritten, replacing the stale open command.
TEST_F(PageFileTypeTest, AnExtensionOfAnotherTypeIsLeftAloneAndTheTypeKeysAreRewritten) {
  SetDefaultValue(HKEY_CLASSES_ROOT, L".tt2", L"OtherType");
  SetDefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command", L"C:\\old\\viewer.exe \"%1\"");
  RegisterPageFileType();
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2"), L"OtherType");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2\\ShellNew", L"NullFile"), std::nullopt);
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L"Teletext\\shell\\open\\command"), Program() + L" \"%1\"");
}

TEST_F(PageFileTypeTest, AnExtensionThatIsOursOrEmptyIsAssociatedAgain) {
  for (const wchar_t* current : {L"Teletext", L""}) {
    // The trace gives only the length of the current type: 8 characters for "Teletext", 0 for the
    // empty one.
    SCOPED_TRACE(testing::Message() << "current type \"" << std::wstring(current).size() << " chars\"");
    // Calling SetUp again clears both keys between rounds, because the fixture's own SetUp runs
    // only once per test.
    SetUp();
    SetDefaultValue(HKEY_CLASSES_ROOT, L".tt2", current);
    RegisterPageFileType();
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2"), L"Teletext");
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, L".tt2\\ShellNew", L"NullFile"), L"");
  }
}

// Writes a 24-bit bitmap file of one colour.
void WriteBitmapFile(const std::wstring& path, int width, int height, COLORREF colour) {
  // Each pixel row of a 24-bit bitmap is padded to a multiple of 4 bytes: width 3 needs 9 bytes,
  // so (9 + 3) & ~3 = 12; width 200 needs 600, already aligned.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<size_t>(stride * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels are stored blue, green, red, so the colour's parts are written in that order.
      BYTE* p = &pixels[static_cast<size_t>(y * stride + x * 3)];
      p[0] = GetBValue(colour);
      p[1] = GetGValue(colour);
      p[2] = GetRValue(colour);
    }
  }
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  // A positive height stores rows bottom-up; with one colour the row order makes no difference.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info;
  // File size is the headers' 14 + 40 bytes plus the pixel bytes: 54 + 60000 = 60054 for 200 by
  // 100.
  header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, &header, sizeof header, &written, nullptr);
  WriteFile(file, &info, sizeof info, &written, nullptr);
  WriteFile(file, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(file);
}

// Size of the picture LoadPicture returns for an empty name; the splash tests compare window sizes
// and pixels against it.
SIZE ResourceSplashSize() {
  const com::CBitmap picture = CSplashWindow::LoadPicture(L"");
  BITMAP info{};
  GetObjectW(picture.Get(), sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

// The window must have exactly `size` and sit at half the leftover screen space: 200 by 100 on
// 1024 by 768 gives left 412, top 334, with integer division rounding down odd remainders.
void ExpectCentred(HWND window, SIZE size) {
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, size.cx);
  EXPECT_EQ(rect.bottom - rect.top, size.cy);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);
}

// The client area of `window` as the screen shows it.
ttxtest::PixelImage WindowPixels(HWND window) {
  // The client rectangle's right and bottom give its width and height, since its top-left corner
  // is 0, 0.
  RECT client{};
  GetClientRect(window, &client);
  const com::CWindowDc windowDc(window);
  const com::CCreatedDc memory(CreateCompatibleDC(windowDc.Get()));
  com::CBitmap bitmap(CreateCompatibleBitmap(windowDc.Get(), client.right, client.bottom));
  {
    // The inner scope ends the selection before the bitmap is passed to BitmapPixels.
    const com::CSelection selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, client.right, client.bottom, windowDc.Get(), 0, 0, SRCCOPY);
  }
  return ttxtest::BitmapPixels(bitmap.Get());
}

// Dispatches every message already queued for this thread without waiting, so the paint that
// follows creation happens before pixels are captured.
void PumpPaint() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

class SplashWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both S_OK and S_FALSE count as success here.
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdaptationsKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velmor Tessaline\\SplashWindowTest");
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAdaptationsKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velmor Tessaline\\SplashWindowTest");
    CoUninitialize();
  }
  static void SetMachineSplash(const std::wstring& file) {
    com::CRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kAdaptationsKey, KEY_SET_VALUE), ERROR_SUCCESS);
    RegSetValueExW(key.Get(), L"Splash", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                   static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
  }
  // Its two names match the HKEY_CURRENT_USER key deleted in SetUp and TearDown, so a per-user
  // splash written through this profile is removed after each test.
  ui::CProfile m_profile{L"Velmor Tessaline", L"SplashWindowTest"};
};

TEST_F(SplashWindowTest, WithoutAdaptationsTheResourcePictureIsShownCentredAndTopmost) {
  const SIZE size = ResourceSplashSize();
  // A zero width would mean no picture was loaded, and the size checks below would prove nothing.
  ASSERT_GT(size.cx, 0);
  CSplashWindow splash(&m_profile);
  ASSERT_TRUE(splash.Create());
  const HWND window = splash.Hwnd();
  EXPECT_TRUE(IsWindowVisible(window));
  ExpectCentred(window, size);
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_EQ(exStyle & WS_EX_TOPMOST, WS_EX_TOPMOST);
  EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  EXPECT_EQ(exStyle & WS_EX_CLIENTEDGE, 0);
  // Masking both styles and expecting WS_POPUP alone requires a popup window without a caption.
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_CAPTION | WS_POPUP), WS_POPUP);
  PumpPaint();
  EXPECT_HRESULT_SUCCEEDED(ttxtest::SaveScreenshot(window, "startup-splash"));
  const ttxtest::PixelImage shown = WindowPixels(window);
  const com::CBitmap picture = CSplashWindow::LoadPicture(L"");
  const ttxtest::PixelImage resource = ttxtest::BitmapPixels(picture.Get());
  ASSERT_EQ(shown.width, resource.width);
  ASSERT_EQ(shown.height, resource.height);
  // Compares the captured pixels with the picture's pixels one by one.
  EXPECT_TRUE(shown.pixels == resource.pixels) << "the window shows the resource picture";
}

TEST_F(SplashWindowTest, TheMachineWidePictureSizesTheWindowAndThePerUserOnePaintsIt) {
  const std::wstring directory = TempDirectory(L"splash");
  const std::wstring machine = directory + L"\\machine.bmp";
  const std::wstring user = directory + L"\\user.bmp";
  // Different sizes and colours tell the two pictures apart: a red 200 by 100 machine picture and
  // a blue 300 by 300 per-user picture.
  WriteBitmapFile(machine, 200, 100, RGB(255, 0, 0));
  WriteBitmapFile(user, 300, 300, RGB(0, 0, 255));
  SetMachineSplash(machine);
  ASSERT_TRUE(m_profile.WriteProfileString(L"Adaptations", L"Splash", user.c_str()));

  CSplashWindow splash(&m_profile);
  ASSERT_TRUE(splash.Create());
  ExpectCentred(splash.Hwnd(), SIZE{200, 100});
  PumpPaint();
  const ttxtest::PixelImage shown = WindowPixels(splash.Hwnd());
  ASSERT_EQ(shown.width, 200);
  ASSERT_EQ(shown.height, 100);
  // A window of the machine picture's size that is entirely blue shows the larger per-user picture
  // painted over it.
  EXPECT_TRUE(shown.AllOf(0, 0, 200, 100, RGB(0, 0, 255))) << "the per-user picture, over the window's size";
}

TEST_F(SplashWindowTest, AnUnreadablePictureFallsBackToTheResource) {
  const std::wstring directory = TempDirectory(L"splash");
  const std::wstring broken = directory + L"\\broken.bmp";
  TouchFile(broken);
  // One file is empty and one does not exist; each time the window must still open at the resource
  // picture's size.
  for (const std::wstring& file : {broken, directory + L"\\missing.bmp"}) {
    SCOPED_TRACE(std::string(file.begin(), file.end()));
    SetMachineSplash(file);
    // With no profile, only the machine-wide setting can apply, and Create is still expected to
    // succeed.
    CSplashWindow splash(nullptr);
    ASSERT_TRUE(splash.Create());
    ExpectCentred(splash.Hwnd(), ResourceSplashSize());
  }
}

TEST(AboutDialogTest, TheTitleIsBoldAt12PointsAndTheTextsAreThere) {
  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  {
    CAboutDialog about;
    const HWND dialog = about.CreateModeless(nullptr);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    const HWND title = GetDlgItem(dialog, IDC_ABOUT_TITLE);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(font, sizeof logFont, &logFont), 0);
    EXPECT_EQ(logFont.lfWeight, FW_BOLD);
    const HDC screen = GetDC(nullptr);
    // Point size converted to a negative pixel height: at 96 dots per inch, MulDiv(12, 96, 72) =
    // 16, so -16.
    EXPECT_EQ(logFont.lfHeight, -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // A handle different from the dialog's font shows the title was given its own font instead of
    // sharing it.
    EXPECT_NE(font, dialogFont) << "the title has a font of its own";

    wchar_t text[64] = {};
    GetWindowTextW(title, text, 64);
    EXPECT_STREQ(text, L"Obsidane Teletext Version 1.0");
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    PumpPaint();
    EXPECT_HRESULT_SUCCEEDED(ttxtest::SaveWindowScreenshot(dialog, "startup-about"));
    // Sends the OK button's command, and the dialog's result must then be IDOK.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(about.Result(), IDOK);
  }
  // Runs after the block, so the dialog object is destroyed while COM is still initialised.
  CoUninitialize();
}

}  // namespace
}  // namespace ttx::shell
