// The "Teletext Options" dialog under Wine, driven by messages: its
// controls as the resource gives them, the font list of the display's
// fixed-pitch TrueType families with the current font selected, OK taking
// the choices (and keeping the font when none is selected), Cancel changing
// nothing, and the modal form run by the dialog's own loop while another
// thread clicks.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FontFamilies.h"
#include "OptionsDialog.h"
#include "ViewerIds.h"
#include "Screenshot.h"
#include "TextConversion.h"

namespace {

using ttx::viewer::COptionsDialog;
using ttx::viewer::OptionsValues;

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The reference family list, in the order the helper enumerates the screen's device context; the
// DC is released before the list is returned.
std::vector<std::wstring> DisplayFamilies() {
  const HDC display = GetDC(nullptr);
  std::vector<std::wstring> families = ttx::viewer::FixedPitchTrueTypeFamilies(display, SIZE_MAX);
  ReleaseDC(nullptr, display);
  return families;
}

// CB_GETLBTEXTLEN excludes the terminator, so the buffer holds LF_FACESIZE characters plus a null.
// A longer entry would overflow it, so the whole result is then empty, which fails any comparison
// against the non-empty family list.
std::vector<std::wstring> ListEntries(HWND combo) {
  std::vector<std::wstring> entries;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[LF_FACESIZE + 1] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) > LF_FACESIZE) return {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

// Index 1 is the received radio, since index 0 turns on the manual one. Alternate characters and
// sync start off and live time starts on, so ChangeEverything turns each of them over.
OptionsValues StartValues(const std::wstring& fontName) {
  OptionsValues values;
  values.fontName = fontName;
  values.subPagesIndex = 1;
  values.alternateCharacterSet = false;
  values.syncOnStart = false;
  values.liveTime = true;
  return values;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// BM_CLICK is sent, not posted, so the dialog has handled the click, and for OK or Cancel closed
// itself, before Click returns.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The second font, manual sub pages, and every check box turned over.
void ChangeEverything(HWND dialog) {
  // CB_SETCURSEL sends no selection notification to the dialog, so the chosen font has to be read
  // from the list when OK is pressed.
  SendMessageW(GetDlgItem(dialog, IDC_OPTIONS_FONT), CB_SETCURSEL, 1, 0);
  Click(dialog, IDC_OPTIONS_SUBPAGES_MANUAL);
  Click(dialog, IDC_OPTIONS_ALTERNATE_CHARSET);
  Click(dialog, IDC_OPTIONS_SYNC_ON_START);
  Click(dialog, IDC_OPTIONS_LIVE_TIME);
}

class OptionsDialogTest : public testing::Test {
 protected:
  // Tests select and compare index 1, so fewer than two families stops each test here before it
  // runs.
  void SetUp() override {
    m_families = DisplayFamilies();
    ASSERT_GE(m_families.size(), 2u) << "the prefix offers fixed-pitch TrueType fonts (fonts-liberation)";
  }

  std::vector<std::wstring> m_families;
};

TEST_F(OptionsDialogTest, TheResourceHasTheControlsWithTheirIdsAndTexts) {
  // A face that matches no family leaves the list with no selection; the dialog is modeless so
  // this thread can inspect it without running a loop.
  COptionsDialog dialog(StartValues(L"No Such Face"));
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(WindowText(hwnd), L"Teletext Options");
  struct Control {
    int id;
    const wchar_t* className;
    const wchar_t* text;
  };
  const Control controls[] = {
      {IDC_OPTIONS_FONT, L"ComboBox", L""},
      {IDC_OPTIONS_ALTERNATE_CHARSET, L"Button", L"Use &alternate Teletext characters"},
      {IDC_OPTIONS_SUBPAGES_MANUAL, L"Button", L"I want to scroll through sub pages &manually"},
      {IDC_OPTIONS_SUBPAGES_RECEIVED, L"Button", L"Show me sub pages as they are &received"},
      {IDC_OPTIONS_SYNC_ON_START, L"Button", L"Synchroni&ze my clock with Teletext on start"},
      {IDC_OPTIONS_LIVE_TIME, L"Button", L"&Show realtime clock in header"},
      {IDOK, L"Button", L"OK"},
      {IDCANCEL, L"Button", L"Cancel"},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.id);
    const HWND item = GetDlgItem(hwnd, control.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(_wcsicmp(ClassName(item).c_str(), control.className), 0) << "class " << ClassName(item).c_str();
    // The combo box's own text is not compared, so its empty expected text goes unchecked.
    if (control.id != IDC_OPTIONS_FONT) {
      EXPECT_EQ(WindowText(item), control.text);
    }
  }
  const LONG listStyle = GetWindowLongW(GetDlgItem(hwnd, IDC_OPTIONS_FONT), GWL_STYLE);
  // The low two style bits are the combo type: 1 simple, 2 drop-down, 3 drop-down list.
  EXPECT_EQ(listStyle & 0x3, CBS_DROPDOWNLIST);
  EXPECT_EQ(listStyle & CBS_SORT, 0) << "families stay in enumeration order";
  // The group frames.
  std::vector<std::wstring> groups;
  // Direct children are walked in Z order, so the expected group titles must appear in the order
  // the frames are created.
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // A button's type is in the low four style bits.
    if ((GetWindowLongW(child, GWL_STYLE) & 0xF) == BS_GROUPBOX) groups.push_back(WindowText(child));
  }
  EXPECT_EQ(groups, (std::vector<std::wstring>{L"Font:", L"&Sub Pages:", L"&Time:"}));
}

TEST_F(OptionsDialogTest, OpensWithTheFontListAndTheCurrentValues) {
  // Every value differs from StartValues, so each control's state shows it was read from the
  // values given.
  OptionsValues values = StartValues(m_families[1]);
  values.subPagesIndex = 0;
  values.syncOnStart = true;
  values.liveTime = false;
  values.alternateCharacterSet = true;
  COptionsDialog dialog(values);
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  const HWND list = GetDlgItem(hwnd, IDC_OPTIONS_FONT);
  EXPECT_EQ(ListEntries(list), m_families) << "every family, in enumeration order";
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1) << "the current font";
  EXPECT_TRUE(IsChecked(hwnd, IDC_OPTIONS_SUBPAGES_MANUAL));
  EXPECT_FALSE(IsChecked(hwnd, IDC_OPTIONS_SUBPAGES_RECEIVED));
  EXPECT_TRUE(IsChecked(hwnd, IDC_OPTIONS_SYNC_ON_START));
  EXPECT_FALSE(IsChecked(hwnd, IDC_OPTIONS_LIVE_TIME));
  EXPECT_TRUE(IsChecked(hwnd, IDC_OPTIONS_ALTERNATE_CHARSET));
}

// The helper's result is checked on its own terms: each family must really be TrueType, and four
// i's must be exactly as wide as four W's.
TEST_F(OptionsDialogTest, EveryListedFamilyIsFixedPitchTrueType) {
  const HDC display = GetDC(nullptr);
  for (const std::wstring& family : m_families) {
    SCOPED_TRACE(testing::Message() << "family " << ttx::Narrow(family));
    LOGFONTW font{};
    font.lfHeight = -16;
    font.lfCharSet = ANSI_CHARSET;
    // LF_FACESIZE - 1 characters at most are copied, and the zeroed LOGFONTW keeps the name
    // terminated.
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    const HFONT handle = CreateFontIndirectW(&font);
    const HGDIOBJ previous = SelectObject(display, handle);
    TEXTMETRICW metrics{};
    GetTextMetricsW(display, &metrics);
    SIZE narrow{}, wide{};
    GetTextExtentPoint32W(display, L"iiii", 4, &narrow);
    GetTextExtentPoint32W(display, L"WWWW", 4, &wide);
    // The previous font goes back into the DC before the new one is deleted, so the font is never
    // deleted while it is still selected.
    SelectObject(display, previous);
    DeleteObject(handle);
    EXPECT_NE(metrics.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_EQ(narrow.cx, wide.cx) << "i and W are equally wide";
  }
  ReleaseDC(nullptr, display);
}

TEST_F(OptionsDialogTest, OkTakesTheChosenFontRadioAndCheckBoxes) {
  COptionsDialog dialog(StartValues(m_families[0]));
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  ChangeEverything(hwnd);
  // The radio buttons form one group, so clicking manual cleared received.
  EXPECT_FALSE(IsChecked(hwnd, IDC_OPTIONS_SUBPAGES_RECEIVED)) << "one radio button of the group";

  // COM is initialized on this thread only for the screenshot.
  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_HRESULT_SUCCEEDED(ttxtest::SaveWindowScreenshot(hwnd, "options-dialog"));
  CoUninitialize();

  Click(hwnd, IDOK);
  // OK destroys the window and clears the handle, but the object still holds the chosen values.
  EXPECT_EQ(dialog.Hwnd(), nullptr) << "OK closes the dialog";
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dialog.Result(), IDOK);
  const OptionsValues& chosen = dialog.Values();
  // ChangeEverything selected entry 1.
  EXPECT_EQ(chosen.fontName, m_families[1]);
  EXPECT_EQ(chosen.subPagesIndex, 0);
  EXPECT_TRUE(chosen.alternateCharacterSet);
  EXPECT_TRUE(chosen.syncOnStart);
  EXPECT_FALSE(chosen.liveTime);
}

TEST_F(OptionsDialogTest, OkWithoutASelectedFontKeepsTheFontName) {
  COptionsDialog dialog(StartValues(L"No Such Face"));
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  // No entry matches "No Such Face", so the selection is CB_ERR.
  EXPECT_EQ(SendMessageW(GetDlgItem(hwnd, IDC_OPTIONS_FONT), CB_GETCURSEL, 0, 0), CB_ERR);
  Click(hwnd, IDOK);
  EXPECT_EQ(dialog.Result(), IDOK);
  EXPECT_EQ(dialog.Values().fontName, L"No Such Face");
}

TEST_F(OptionsDialogTest, CancelChangesNothing) {
  const OptionsValues start = StartValues(m_families[0]);
  COptionsDialog dialog(start);
  const HWND hwnd = dialog.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  ChangeEverything(hwnd);
  Click(hwnd, IDCANCEL);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dialog.Result(), IDCANCEL);
  EXPECT_EQ(dialog.Values().fontName, start.fontName);
  EXPECT_EQ(dialog.Values().subPagesIndex, start.subPagesIndex);
  EXPECT_EQ(dialog.Values().alternateCharacterSet, start.alternateCharacterSet);
  EXPECT_EQ(dialog.Values().syncOnStart, start.syncOnStart);
  EXPECT_EQ(dialog.Values().liveTime, start.liveTime);
}

// Finds this process's options dialog and clicks in it from another thread,
// while the test's thread runs the modal loop.
class CModalDriver {
 public:
  // Members start in declaration order, so found exists before the thread runs Drive. The
  // destructor joins, so the driver cannot outlive the test scope.
  explicit CModalDriver(DWORD uiThread) : m_thread([this, uiThread] { Drive(uiThread); }) {}
  ~CModalDriver() { m_thread.join(); }

  std::atomic<bool> found{false};

 private:
  // Returning FALSE stops the enumeration once the titled window is stored in the caller's HWND.
  static BOOL CALLBACK FindDialog(HWND window, LPARAM result) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (std::wstring(title) != L"Teletext Options") return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }

  void Drive(DWORD uiThread) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    HWND dialog = nullptr;
    // The dialog only exists after DoModal has created it on the UI thread, so the search polls
    // for up to 30 seconds. If the search fails, found stays false.
    while (!dialog && std::chrono::steady_clock::now() < deadline) {
      EnumThreadWindows(uiThread, &FindDialog, reinterpret_cast<LPARAM>(&dialog));
      if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling for the window
    }
    if (!dialog) return;
    found = true;
    // These clicks are sent across threads, so they block until the UI thread's modal loop has
    // handled each one.
    Click(dialog, IDC_OPTIONS_SUBPAGES_MANUAL);
    Click(dialog, IDC_OPTIONS_SYNC_ON_START);
    // OK is posted after the two sent clicks have been handled, so the modal loop takes it from
    // the queue and ends the dialog. The driver does not wait for it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }

  std::thread m_thread;
};

TEST_F(OptionsDialogTest, TheModalDialogReturnsOkWithTheChoices) {
  COptionsDialog dialog(StartValues(m_families[0]));
  INT_PTR result = 0;
  {
    // The driver starts before DoModal blocks this thread, and the block's end joins it before the
    // result is checked.
    CModalDriver driver(GetCurrentThreadId());
    result = dialog.DoModal(nullptr);
    EXPECT_TRUE(driver.found);
  }
  EXPECT_EQ(result, IDOK);
  // The driver chose manual sub pages and turned sync on, but left the font list alone.
  EXPECT_EQ(dialog.Values().subPagesIndex, 0);
  EXPECT_TRUE(dialog.Values().syncOnStart);
  EXPECT_EQ(dialog.Values().fontName, m_families[0]);
}

}  // namespace
