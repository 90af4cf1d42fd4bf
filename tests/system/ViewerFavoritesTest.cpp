// The favourites of the real viewer, driven from outside with messages as a
// person's clicks and typing would send them: the Add Favorite and
// Organize Favorites dialogs, Create New Folder and Browse For Folder, the
// registry they leave behind (this run's prefix), and the Favorites menu
// taking the viewer to a page.  What the menu holds is read in the
// viewer's own process (TeletextFrameTest): Wine shows another process only
// a menu's window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "HResultAssertions.h"
#include "HostProcess.h"
#include "Screenshot.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

// The tests' favourites live under this path in HKEY_CURRENT_USER. SetUp and TearDown delete the
// whole tree, so each test starts with no stored favourites and leaves none behind.
constexpr wchar_t kFavoritesKey[] = L"Software\\Velmor Tessaline\\Teletext Pagoran\\Favorites";

// Creates or opens the key kFavoritesKey + subPath. subPath is L"" for the root folder, or starts
// with a backslash, as in L"\\A\\B". RegCreateKeyExW makes every missing key on the way, so
// L"\\A\\B\\C" also makes A and B. A failing ASSERT here ends only this helper, not the test.
void CreateFavoritesKey(const std::wstring& subPath) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kFavoritesKey) + subPath;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Only the key's existence matters, so the handle is closed at once; later helpers reopen the
  // key by path.
  RegCloseKey(key);
}

// Stores `packed` as the REG_DWORD value `name` of folder subPath, making the folder's key first.
// In the tests' values, magazine sits in bits 8 to 15 and page in bits 16 to 23, above a low byte
// of 0xFF. For example, magazine 2, page 0x34 gives 0x003402FF.
void SetFavorite(const std::wstring& subPath, const wchar_t* name, DWORD packed) {
  CreateFavoritesKey(subPath);
  const std::wstring path = std::wstring(kFavoritesKey) + subPath;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &packed, sizeof packed), ERROR_SUCCESS);
}

// Any failure to open the key for reading counts as absent, not only a missing key.
bool FavoritesKeyExists(const std::wstring& subPath) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(kFavoritesKey) + subPath;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The REG_DWORD value `name` of the folder `subPath`; nothing when there
// is no such value of that type.
std::optional<DWORD> StoredFavorite(const std::wstring& subPath, const wchar_t* name) {
  // size must start at the buffer's size. RRF_RT_REG_DWORD makes a value of another type fail
  // instead of being read.
  DWORD data = 0, size = sizeof data;
  const std::wstring path = std::wstring(kFavoritesKey) + subPath;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return data;
}

// A tree control's item, its label and how deep it lies (0 = the root).
struct TreeEntry {
  HTREEITEM item;
  std::wstring text;
  int depth;
};

// Runs against the real viewer from ViewerTest. Dialogs are found by the class "#32770" and their
// caption, and are driven by the messages a user's input would send.
class ViewerFavoritesTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // The tree is deleted after the base SetUp, so the viewer a test starts sees no favourites
    // unless the test seeds some with SetFavorite before StartViewer. The result is ignored
    // because a missing key is the normal case.
    RegDeleteTreeW(HKEY_CURRENT_USER, kFavoritesKey);
  }
  void TearDown() override {
    // Deleted again after the base teardown, so nothing this test stored carries into the next
    // one.
    ViewerTest::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, kFavoritesKey);
  }

  // The viewer's dialog captioned `title`, once it is shown.
  HWND WaitForDialog(const wchar_t* title) const {
    HWND dialog = nullptr;
    // The lambda keeps the handle it finds while polling. On timeout the failure is recorded and
    // nullptr is returned; callers then ASSERT_NE against it.
    EXPECT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(ViewerId(), L"#32770", title)) != nullptr; }, kLimit))
        << "no dialog " << testing::PrintToString(std::wstring(title));
    return dialog;
  }
  // Clicks button `id` of `dialog`, as the mouse does.
  static void Click(HWND dialog, int id) {
    // The click is posted, not sent. A click that opens a modal dialog (Create New Folder, a
    // message box) would keep SendMessageW from returning until that dialog closed, and the test
    // must find and drive it meanwhile. lParam carries the button's handle, as a real BN_CLICKED
    // does.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static testing::AssertionResult WaitUntilClosed(HWND dialog) {
    // The check is IsWindow, so a dialog that is only hidden still counts as open.
    if (WaitFor([&] { return !IsWindow(dialog); }, kLimit)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the dialog " << testing::PrintToString(WindowText(dialog)) << " stayed open";
  }
  static void Type(HWND dialog, int id, const std::wstring& text) {
    // Sent rather than posted, so the text is in place before the caller's next check. The system
    // carries WM_SETTEXT's string into the viewer's process.
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The text of a control of another process (which GetWindowText does not ask for).
  static std::wstring ControlText(HWND dialog, int id) {
    // The buffer holds 64 characters including the terminator, so longer text is cut. It starts
    // zeroed, so a failed send yields L"".
    wchar_t text[64] = {};
    SendMessageW(GetDlgItem(dialog, id), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static bool ButtonEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

  // Every item of the tree control `tree` in the viewer, depth first.
  static std::vector<TreeEntry> TreeItems(HWND tree) {
    std::vector<TreeEntry> entries;
    AddTreeItems(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, entries);
    return entries;
  }
  static std::vector<std::wstring> TreeTexts(HWND tree) {
    std::vector<std::wstring> texts;
    // Each label is indented by two spaces per level, so an expectation reads like the tree:
    // {L"Favorites", L"  Sport"} means Sport lies directly under the root.
    for (const TreeEntry& entry : TreeItems(tree)) texts.push_back(std::wstring(entry.depth * 2, L' ') + entry.text);
    return texts;
  }
  // Selects the item labelled `text` in `tree`, as a click on it does.
  static void SelectTreeItem(HWND tree, const std::wstring& text) {
    // The first match in depth-first order wins, so a label used in two folders always picks the
    // earlier one. TVGN_CARET makes the item the selection, and the tree view then sends its
    // selection notifications to the dialog, as a click would.
    for (const TreeEntry& entry : TreeItems(tree)) {
      if (entry.text != text) continue;
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(entry.item));
      return;
    }
    ADD_FAILURE() << "no item " << testing::PrintToString(text);
  }

  // The first ordinary page of `magazine` in the service.
  static const ttx::gen::Page& AnyPage(int magazine) {
    // After ADD_FAILURE the caller still gets a reference (the first page) and the test goes on,
    // with a page that may be of another magazine or kind.
    for (const ttx::gen::Page& page : Service().pages)
      if (page.magazine == magazine && page.kind == ttx::gen::PageKind::Normal) return page;
    ADD_FAILURE() << "no page in magazine " << magazine;
    return Service().pages.front();
  }

  // Opens "Add Favorite" for the page on screen.
  HWND OpenAddFavorite() const {
    // Posted for the same reason as Click: the command opens a modal dialog.
    PostMessageW(Windows().frame, WM_COMMAND, CmdAddFavorite, 0);
    return WaitForDialog(L"Add Favorite");
  }
  HWND OpenOrganizeFavorites() const {
    PostMessageW(Windows().frame, WM_COMMAND, CmdOrganizeFavorites, 0);
    return WaitForDialog(L"Organize Favorites");
  }
  // Adds the page on screen as `name` to the root folder.
  void AddFavorite(const std::wstring& name, const char* screenshot = nullptr) const {
    const HWND dialog = OpenAddFavorite();
    ASSERT_NE(dialog, nullptr);
    // OK must stay disabled until a name is typed; the two checks show the dialog reacts to the
    // edit's text.
    EXPECT_FALSE(ButtonEnabled(dialog, IDOK)) << "OK without a name";
    Type(dialog, IDC_FAVORITE_NAME, name);
    EXPECT_TRUE(ButtonEnabled(dialog, IDOK)) << "OK with a name";
    if (screenshot) {
      // The screenshot shows the dialog with the name filled in, just before OK.
      EXPECT_HR(SaveWindowScreenshot(dialog, screenshot), S_OK);
    }
    Click(dialog, IDOK);
    ASSERT_TRUE(WaitUntilClosed(dialog));
  }

 private:
  // Pushes each sibling and then, by recursion, all its children before moving to the next
  // sibling. The result is pre-order, depth first, with recursion as deep as the tree.
  static void AddTreeItems(HWND tree, HTREEITEM item, int depth, std::vector<TreeEntry>& entries) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      entries.push_back({item, ItemText(tree, item), depth});
      AddTreeItems(tree,
                   reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                   depth + 1, entries);
    }
  }
  // TVM_GETITEMW needs the TVITEMW and its text buffer in the tree's own process. So one remote
  // block holds the structure, followed by room for kChars characters, and pszText points into
  // that block. The structure is written, the message sent, and the whole block read back to copy
  // the text out. Any failure yields L"<unreadable>", which no expected label equals.
  static std::wstring ItemText(HWND tree, HTREEITEM item) {
    constexpr int kChars = 300;
    CRemoteBuffer remote(tree, sizeof(TVITEMW) + kChars * sizeof(wchar_t));
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = reinterpret_cast<wchar_t*>(remote.Address() + sizeof(TVITEMW));
    query.cchTextMax = kChars;
    wchar_t text[kChars] = {};
    if (!remote.Valid() || !remote.Write(&query, sizeof query) ||
        !SendMessageW(tree, TVM_GETITEMW, 0, remote.Address()))
      return L"<unreadable>";
    std::vector<char> bytes(sizeof(TVITEMW) + sizeof text);
    if (!remote.Read(bytes.data(), bytes.size())) return L"<unreadable>";
    std::memcpy(text, bytes.data() + sizeof(TVITEMW), sizeof text);
    // Forces a terminator when the label filled all 300 characters.
    text[kChars - 1] = 0;
    return text;
  }
};

// The viewer starts on page 100, which packs as 0xFF | 1 << 8 | 0x00 << 16 = 0x000001FF.
TEST_F(ViewerFavoritesTest, Page100IsStoredAsTheCurrentStationsPage0x1FF) {
  StartViewer();
  const HWND dialog = OpenAddFavorite();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ControlText(dialog, IDC_FAVORITE_PAGE), L"100");
  // Only folders are offered, the root selected.
  EXPECT_EQ(TreeTexts(GetDlgItem(dialog, IDC_FAVORITE_CREATE_IN)), std::vector<std::wstring>{L"Favorites"});
  Click(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(dialog));
  // A cancelled Add Favorite writes nothing, not even the root folder's key.
  EXPECT_FALSE(FavoritesKeyExists(L""));

  // No folder is picked, so the favourite goes to the root, which the dialog selects by default.
  AddFavorite(L"Front page", "favorites-add-dialog");
  EXPECT_EQ(StoredFavorite(L"", L"Front page"), std::optional<DWORD>(0x000001FF));
}

// Magazine 0 shows as "8" followed by the page's two hex digits, and is stored with a magazine
// byte of 0. For example, page 0x25 expects L"825" and 0x002500FF.
TEST_F(ViewerFavoritesTest, Magazine8IsShownAs8AndStoredAs0) {
  StartViewer();
  const ttx::gen::Page& page = AnyPage(0);
  GoTo(page.magazine, page.page);
  const HWND dialog = OpenAddFavorite();
  ASSERT_NE(dialog, nullptr);
  wchar_t expected[8] = {};
  // %02x writes lower-case hex digits, matching what the dialog is expected to show.
  swprintf(expected, 8, L"8%02x", page.page);
  EXPECT_EQ(ControlText(dialog, IDC_FAVORITE_PAGE), expected);
  Type(dialog, IDC_FAVORITE_NAME, L"Eight");
  Click(dialog, IDOK);
  ASSERT_TRUE(WaitUntilClosed(dialog));
  EXPECT_EQ(StoredFavorite(L"", L"Eight"), std::optional<DWORD>(0x000000FFu | static_cast<DWORD>(page.page) << 16));
}

TEST_F(ViewerFavoritesTest, AFolderMadeInAddFavoriteStaysWhenAddFavoriteIsCancelled) {
  StartViewer();
  const HWND dialog = OpenAddFavorite();
  ASSERT_NE(dialog, nullptr);
  // Cancelling Create New Folder makes nothing; a name the registry cannot
  // take as a key is refused with a message and the dialog stays.
  Click(dialog, IDC_FAVORITE_CREATE_FOLDER);
  HWND create = WaitForDialog(L"Create New Folder");
  ASSERT_NE(create, nullptr);
  Click(create, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(create));
  // The cancelled Create New Folder made no key, not even the root's.
  EXPECT_FALSE(FavoritesKeyExists(L""));

  Click(dialog, IDC_FAVORITE_CREATE_FOLDER);
  create = WaitForDialog(L"Create New Folder");
  ASSERT_NE(create, nullptr);
  // A backslash separates registry keys, so this name would make a nested key. It must be refused.
  Type(create, IDC_FOLDER_NAME, L"Sport\\Football");
  Click(create, IDOK);
  // The refusal is a message box captioned with the application's name.
  const HWND refusal = WaitForDialog(L"Obsidane Teletext");
  ASSERT_NE(refusal, nullptr);
  EXPECT_HR(SaveWindowScreenshot(refusal, "favorites-folder-name-refused"), S_OK);
  // IDOK sent to the message box closes it as its OK button does.
  PostMessageW(refusal, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilClosed(refusal));
  // After the refusal, Create New Folder stays open for another name.
  EXPECT_TRUE(IsWindowVisible(create));

  Type(create, IDC_FOLDER_NAME, L"Sport");
  Click(create, IDOK);
  ASSERT_TRUE(WaitUntilClosed(create));
  // The new folder shows at once in the Create In tree, under the root.
  EXPECT_EQ(TreeTexts(GetDlgItem(dialog, IDC_FAVORITE_CREATE_IN)), (std::vector<std::wstring>{L"Favorites", L"  Sport"}));
  Click(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(dialog));
  // The folder's key was written when the folder was made, so cancelling Add Favorite keeps it.
  // The missing Football key shows the refused name never reached the registry.
  EXPECT_TRUE(FavoritesKeyExists(L"\\Sport"));
  EXPECT_FALSE(FavoritesKeyExists(L"\\Sport\\Football"));
}

TEST_F(ViewerFavoritesTest, DeletingAFolderTakesItsSubtreeOutOfTheRegistry) {
  // The seeds build Favorites { Index, Old { Gone, Older { Gone too } } }.
  SetFavorite(L"", L"Index", 0x000001FF);
  SetFavorite(L"\\Old", L"Gone", 0x000002FF);
  SetFavorite(L"\\Old\\Older", L"Gone too", 0x000003FF);
  StartViewer();
  const HWND dialog = OpenOrganizeFavorites();
  ASSERT_NE(dialog, nullptr);
  const HWND tree = GetDlgItem(dialog, IDC_FAVORITE_TREE);
  EXPECT_EQ(TreeTexts(tree), (std::vector<std::wstring>{L"Favorites", L"  Index", L"  Old", L"    Gone", L"    Older",
                                                        L"      Gone too"}));
  // With the root selected, only Create New Folder is enabled.
  for (int id : {IDC_FAVORITE_DELETE, IDC_FAVORITE_MOVE, IDC_FAVORITE_RENAME, IDC_FAVORITE_GO})
    EXPECT_FALSE(ButtonEnabled(dialog, id)) << id << " with the root selected";
  EXPECT_TRUE(ButtonEnabled(dialog, IDC_FAVORITE_CREATE_FOLDER));
  // A page allows Go but not Create New Folder; a folder allows the reverse, together with Delete,
  // Move and Rename.
  SelectTreeItem(tree, L"Index");
  EXPECT_TRUE(ButtonEnabled(dialog, IDC_FAVORITE_GO));
  EXPECT_FALSE(ButtonEnabled(dialog, IDC_FAVORITE_CREATE_FOLDER));
  SelectTreeItem(tree, L"Old");
  EXPECT_FALSE(ButtonEnabled(dialog, IDC_FAVORITE_GO));
  for (int id : {IDC_FAVORITE_DELETE, IDC_FAVORITE_MOVE, IDC_FAVORITE_RENAME, IDC_FAVORITE_CREATE_FOLDER})
    EXPECT_TRUE(ButtonEnabled(dialog, id)) << id << " with a folder selected";
  EXPECT_HR(SaveWindowScreenshot(dialog, "favorites-organize-dialog"), S_OK);

  Click(dialog, IDC_FAVORITE_DELETE);
  // Delete first asks for confirmation in a message box; IDOK confirms.
  const HWND question = WaitForDialog(L"Obsidane Teletext");
  ASSERT_NE(question, nullptr);
  PostMessageW(question, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilClosed(question));
  // Old and everything beneath it leave the tree, and the page Index stays.
  EXPECT_EQ(TreeTexts(tree), (std::vector<std::wstring>{L"Favorites", L"  Index"}));
  Click(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(dialog));
  // Old's key is gone, so Older's key under it is gone too; the root's value is untouched.
  EXPECT_FALSE(FavoritesKeyExists(L"\\Old"));
  EXPECT_EQ(StoredFavorite(L"", L"Index"), std::optional<DWORD>(0x000001FF));
}

TEST_F(ViewerFavoritesTest, MoveToFolderOffersNoFolderInsideTheMovedOne) {
  // The seeds build Favorites { A { In A, B { In B, C } }, D }.
  SetFavorite(L"\\A", L"In A", 0x000001FF);
  SetFavorite(L"\\A\\B", L"In B", 0x000002FF);
  CreateFavoritesKey(L"\\A\\B\\C");
  CreateFavoritesKey(L"\\D");
  StartViewer();
  const HWND dialog = OpenOrganizeFavorites();
  ASSERT_NE(dialog, nullptr);
  const HWND tree = GetDlgItem(dialog, IDC_FAVORITE_TREE);
  SelectTreeItem(tree, L"A");
  Click(dialog, IDC_FAVORITE_MOVE);
  HWND browse = WaitForDialog(L"Browse For Folder");
  ASSERT_NE(browse, nullptr);
  // Moving A offers neither A itself nor B or C inside it, and pages are never offered as targets:
  // only the root and D remain.
  EXPECT_EQ(TreeTexts(GetDlgItem(browse, IDC_FAVORITE_TREE)), (std::vector<std::wstring>{L"Favorites", L"  D"}));
  EXPECT_HR(SaveWindowScreenshot(browse, "favorites-browse-for-folder"), S_OK);
  Click(browse, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(browse));

  // B may go anywhere but into itself or C.
  SelectTreeItem(tree, L"B");
  Click(dialog, IDC_FAVORITE_MOVE);
  browse = WaitForDialog(L"Browse For Folder");
  ASSERT_NE(browse, nullptr);
  const HWND browseTree = GetDlgItem(browse, IDC_FAVORITE_TREE);
  // A is offered as a target even though it is B's present parent.
  EXPECT_EQ(TreeTexts(browseTree), (std::vector<std::wstring>{L"Favorites", L"  A", L"  D"}));
  SelectTreeItem(browseTree, L"D");
  Click(browse, IDOK);
  ASSERT_TRUE(WaitUntilClosed(browse));
  // Folders are sorted among their siblings, pages follow in order.
  EXPECT_EQ(TreeTexts(tree), (std::vector<std::wstring>{L"Favorites", L"  A", L"    In A", L"  D", L"    B",
                                                        L"      C", L"      In B"}));
  // The move is saved at once.
  EXPECT_TRUE(FavoritesKeyExists(L"\\D\\B\\C"));
  // The page value moves with its folder, unchanged.
  EXPECT_EQ(StoredFavorite(L"\\D\\B", L"In B"), std::optional<DWORD>(0x000002FF));
  EXPECT_FALSE(FavoritesKeyExists(L"\\A\\B"));
  // Cancelling the organizer afterwards does not undo the move.
  Click(dialog, IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed(dialog));
}

TEST_F(ViewerFavoritesTest, GoAndTheMenuTakeTheViewerToTheirPage) {
  // The two pages come from different magazines. The one reached by Go sits in a folder; the one
  // reached by the menu sits at the root, where the keystrokes below count its place.
  const ttx::gen::Page& first = AnyPage(2);
  const ttx::gen::Page& second = AnyPage(3);
  // Same packing as above: low byte 0xFF, magazine << 8, page << 16.
  SetFavorite(L"", L"By the menu", 0x000000FFu | static_cast<DWORD>(second.magazine) << 8 |
                                       static_cast<DWORD>(second.page) << 16);
  SetFavorite(L"\\Folder", L"By Go", 0x000000FFu | static_cast<DWORD>(first.magazine) << 8 |
                                         static_cast<DWORD>(first.page) << 16);
  StartViewer();
  // Both pages are waited for, so either jump lands on a page already received.
  WaitUntilReceived(first.magazine, first.page);
  WaitUntilReceived(second.magazine, second.page);

  const HWND dialog = OpenOrganizeFavorites();
  ASSERT_NE(dialog, nullptr);
  SelectTreeItem(GetDlgItem(dialog, IDC_FAVORITE_TREE), L"By Go");
  Click(dialog, IDC_FAVORITE_GO);
  // Go closes the organizer as well as jumping.
  ASSERT_TRUE(WaitUntilClosed(dialog));
  EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(first.magazine, first.page)));

  // Alt+A opens the Favorites menu.
  PressKey('A', VK_MENU);
  const HWND popup = WaitForPopupMenu();
  ASSERT_NE(popup, nullptr);
  // The screenshot is taken with the menu open, before any key moves the highlight.
  SaveScreen("favorites-menu");
  // Home selects Add to Favorites; two steps down, past Organize and the
  // separator, is the root's page.
  PostMessageW(popup, WM_KEYDOWN, VK_HOME, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  // Return chooses the item and the menu closes.
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(popup); }, kLimit)) << "the menu stayed open";
  EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(second.magazine, second.page)));
}

}  // namespace
}  // namespace ttxtest
