// The viewer's resources under Wine, found by their ids: the menu bar and
// the context menu with their commands and texts, the accelerator table,
// the string table, the pictures and the About box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Dialog.h"
#include "ResourceString.h"
#include "ViewerIds.h"

namespace {

// GetModuleHandleW(nullptr) is the test executable, whose resources are the viewer's.
HINSTANCE Module() { return GetModuleHandleW(nullptr); }

std::wstring MenuText(HMENU menu, UINT item, UINT flags) {
  // The buffer starts zeroed, so an item that is not found reads as an empty string. Texts longer
  // than 127 characters are cut off.
  wchar_t text[128] = {};
  GetMenuStringW(menu, item, text, 128, flags);
  return text;
}

// The text of a command's item without its key name (after a tab).
std::wstring CommandText(HMENU menu, UINT command) {
  const std::wstring text = MenuText(menu, command, MF_BYCOMMAND);
  // With no tab, find gives npos and substr(0, npos) keeps the whole text.
  return text.substr(0, text.find(L'\t'));
}

class MenuTest : public testing::Test {
 protected:
  void SetUp() override {
    m_menu = LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    // An ASSERT failing in SetUp stops the test body from running with a null menu.
    ASSERT_NE(m_menu, nullptr);
  }
  void TearDown() override { DestroyMenu(m_menu); }

  HMENU m_menu = nullptr;
};

TEST_F(MenuTest, TheMenuBarHasFileViewGoFavoritesAndHelp) {
  ASSERT_EQ(GetMenuItemCount(m_menu), 5);
  const std::wstring expected[] = {L"&File", L"&View", L"&Go", L"F&avorites", L"&Help"};
  for (UINT position = 0; position < 5; ++position) {
    EXPECT_EQ(MenuText(m_menu, position, MF_BYPOSITION), expected[position]);
    EXPECT_NE(GetSubMenu(m_menu, static_cast<int>(position)), nullptr);
  }
}

TEST_F(MenuTest, FastTextIsItemFourOfTheSecondMenu) {
  const HMENU view = GetSubMenu(m_menu, 1);
  // View's fifth item must be a popup whose four items carry ids from CmdFastTextRed upward, in
  // order.
  const HMENU fastText = GetSubMenu(view, 4);
  ASSERT_NE(fastText, nullptr);
  EXPECT_EQ(MenuText(view, 4, MF_BYPOSITION), L"Fast &Text");
  ASSERT_EQ(GetMenuItemCount(fastText), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetMenuItemID(fastText, i), static_cast<UINT>(CmdFastTextRed + i));
}

TEST_F(MenuTest, CommandsCarryTheirTexts) {
  const std::pair<UINT, const wchar_t*> items[] = {
      {CmdSaveAs, L"&Save As..."},
      {CmdExit, L"E&xit"},
      {CmdOpen, L"&Open..."},
      {CmdToggleFullScreen, L"&Full Screen"},
      {CmdFollowSubPages, L"Update sub pages as they arrive"},
      {CmdStepSubPages, L"Update sub pages on request"},
      {CmdGoBack, L"&Back"},
      {CmdGoForward, L"&Forward"},
      {CmdGoHome, L"&Home"},
      {CmdGoIndex, L"&Index"},
      {CmdNextSubPage, L"&Next Sub Page"},
      {CmdPreviousSubPage, L"&Previous Sub Page"},
      {CmdFirstSubPage, L"First Sub Page"},
      {CmdLastSubPage, L"Last Sub Page"},
      {CmdNextPage, L"&Next Page"},
      {CmdPreviousPage, L"&Previous Page"},
      {CmdReveal, L"&Reveal"},
      {CmdRefresh, L"Refres&h"},
      {CmdToggleAlternateCharacterSet, L"Alternate Character Set"},
      {CmdOptions, L"&Options..."},
      {CmdAbout, L"&About Obsidane..."},
      {CmdAddFavorite, L"&Add to Favorites..."},
      {CmdOrganizeFavorites, L"&Organize Favorites..."},
  };
  for (const auto& [command, text] : items) {
    // SCOPED_TRACE adds the command id to each failure, so a failure shows which loop pass failed.
    SCOPED_TRACE(command);
    EXPECT_EQ(CommandText(m_menu, command), text);
  }
  // The context menu's own command, which the menu bar does not carry.
  EXPECT_EQ(GetMenuState(m_menu, CmdExitFullScreen, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(MenuTest, TheContextMenuIsOnePopupOfPageCommands) {
  const HMENU context = LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(GetMenuItemCount(context), 1);
  const HMENU popup = GetSubMenu(context, 0);
  ASSERT_NE(popup, nullptr);
  std::vector<UINT> commands;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    // Separators have id 0 and are left out. Only membership is checked, not order.
    if (const UINT id = GetMenuItemID(popup, i); id != 0) commands.push_back(id);
  }
  for (UINT command : {CmdCopy, CmdSelectAll, CmdGoBack, CmdGoForward, CmdGoHome, CmdRefresh}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
  }
  DestroyMenu(context);
}

TEST(AcceleratorTableTest, HoldsTheFramesKeys) {
  const HACCEL table = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr);
  // Called with a null buffer, CopyAcceleratorTableW returns the number of entries; the second
  // call copies them.
  const int count = CopyAcceleratorTableW(table, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<size_t>(count));
  CopyAcceleratorTableW(table, entries.data(), count);
  using Key = std::tuple<BYTE, WORD, WORD>;  // modifiers, key, command
  std::vector<Key> actual;
  // FNOINVERT is masked off, so the comparison holds whether or not the resource sets it. Both
  // lists are sorted first, so the table's own order does not matter.
  for (const ACCEL& entry : entries) actual.emplace_back(entry.fVirt & ~FNOINVERT, entry.key, entry.cmd);
  // With FVIRTKEY the key is a virtual-key code, so 'R' is the R key's code.
  constexpr BYTE kKey = FVIRTKEY, kCtrl = FVIRTKEY | FCONTROL;
  std::vector<Key> expected = {
      {kCtrl, 'R', CmdFastTextRed},   {kCtrl, 'G', CmdFastTextGreen},   {kCtrl, 'Y', CmdFastTextYellow},
      {kCtrl, 'B', CmdFastTextCyan},  {kKey, VK_ADD, CmdNextPage},      {kKey, VK_SUBTRACT, CmdPreviousPage},
      {kKey, VK_HOME, CmdFirstSubPage}, {kKey, VK_END, CmdLastSubPage}, {kKey, VK_NEXT, CmdNextSubPage},
      {kKey, VK_PRIOR, CmdPreviousSubPage}, {kKey, VK_F5, CmdRefresh},  {kKey, VK_F11, CmdToggleFullScreen},
      {kCtrl, VK_HOME, CmdGoHome},    {kCtrl, VK_LEFT, CmdGoBack},      {kCtrl, VK_RIGHT, CmdGoForward},
  };
  std::sort(actual.begin(), actual.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(actual, expected);
}

TEST(StringTableTest, HoldsTheTextsByNumber) {
  // Strings are checked by plain numeric id; id 999 has no string and must give an empty result.
  const std::pair<UINT, const wchar_t*> strings[] = {
      {12, L"Obsidane Teletext"},
      {13, L"Teletext Number"},
      {16, L"Page"},
      {17, L"Sub Page"},
      {20, L"Obsidane Teletext\n\nTeletext\nTeletext Files(*.tt2)\n.tt2\nTeletext\nTeletext"},
      {25, L"Page 888"},
      {26, L"P%d%02x"},
      {27, L"P%s--"},
      {28, L"P%s-"},
      {30, L"Would you like Teletext to call '%s' using your Call Manager?"},
      {32, L"Page %d%02x"},
      {34, L"99/99"},
      {40, L"%d/%d"},
      {44, L"%d%02X"},
      {46, L"%d"},
      {49, L"There are currently no pages to save."},
      {51, L"P%d%02x"},
      {54, L"Favorites"},
      {56, L"Are you sure that you want to delete the selected favorite item?"},
      {65, L"Teletext was unable to load correctly [Error %x]. Please check that the product was correctly "
           L"installed."},
      {66, L"Dial %s"},
      {67, L"Go to page %d%02x"},
      {69, L"Visit %s"},
      {71, L"Send an Email to %s"},
      {73, L"Exit Full Screen"},
      {79, L"Page: %d%02x Sub Page: %d"},
      {57344, L"Obsidane Teletext"},
  };
  for (const auto& [id, text] : strings) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ttx::ui::LoadResourceString(id), text);
  }
  // A command id doubles as a string id. Only the text before the first '\n' is compared.
  const std::wstring prompt = ttx::ui::LoadResourceString(CmdToggleAlternateCharacterSet);
  EXPECT_EQ(prompt.substr(0, prompt.find(L'\n')), L"Select The Alternate Character Set For Some Regions");
  const std::wstring options = ttx::ui::LoadResourceString(CmdOptions);
  EXPECT_EQ(options.substr(0, options.find(L'\n')), L"Edit Your Teletext Options");
  EXPECT_EQ(ttx::ui::LoadResourceString(999), L"") << "no such string";
}

SIZE BitmapSize(UINT id) {
  // Sizes of 0 with no flags load the bitmap at its stored size. If loading fails, info stays
  // zeroed, so the size checks fail on 0x0.
  const HANDLE bitmap = LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
  BITMAP info{};
  if (bitmap) GetObjectW(bitmap, sizeof info, &info);
  DeleteObject(bitmap);
  return SIZE{info.bmWidth, info.bmHeight};
}

TEST(PictureTest, BitmapsHaveTheirSizes) {
  const std::tuple<UINT, LONG, LONG> bitmaps[] = {
      {IDB_SPLASH, 480, 280}, {IDB_FAVORITES, 4 * 16, 16}, {IDR_TOOLBAR, 6 * 23, 24}};
  for (const auto& [id, width, height] : bitmaps) {
    SCOPED_TRACE(id);
    const SIZE size = BitmapSize(id);
    EXPECT_EQ(size.cx, width);
    EXPECT_EQ(size.cy, height);
  }
}

TEST(PictureTest, IconsAndTheLinkCursorLoad) {
  for (UINT id : {IDI_PAGE, IDI_FOLDER}) {
    for (int size : {16, 32}) {
      // Asks for each size in turn. The colour bitmap's width then shows which size was actually
      // loaded.
      const HANDLE icon = LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0);
      EXPECT_NE(icon, nullptr) << "icon " << id << " at " << size;
      ICONINFO info{};
      ASSERT_TRUE(icon && GetIconInfo(static_cast<HICON>(icon), &info));
      BITMAP colour{};
      GetObjectW(info.hbmColor, sizeof colour, &colour);
      EXPECT_EQ(colour.bmWidth, size);
      // GetIconInfo creates bitmaps that the caller owns, so both are deleted before the icon is
      // destroyed.
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
      DestroyIcon(static_cast<HICON>(icon));
    }
  }
  const HCURSOR cursor = LoadCursorW(Module(), MAKEINTRESOURCEW(IDCUR_LINK));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  // fIcon FALSE marks a cursor; its hotspot must be at (5, 0).
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 0u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST(AboutBoxTest, ShowsTheProductLineAndCloses) {
  ttx::ui::CDialog about(IDD_ABOUT);
  // A modeless dialog lets the test inspect it while it is open.
  const HWND hwnd = about.CreateModeless(nullptr);
  ASSERT_NE(hwnd, nullptr);
  wchar_t text[128] = {};
  GetDlgItemTextW(hwnd, IDC_ABOUT_TITLE, text, 128);
  // rfind with position 0 checks only whether the text starts with the product line. The narrow
  // copy is for the failure message.
  EXPECT_EQ(std::wstring(text).rfind(L"Obsidane Teletext", 0), 0u) << "got " << std::string(text, text + wcslen(text));
  ASSERT_NE(GetDlgItem(hwnd, IDOK), nullptr);
  // SendMessageW runs the click before it returns, so the dialog is already destroyed and Result
  // holds IDOK when the next lines check.
  SendMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(about.Result(), IDOK);
}

}  // namespace
