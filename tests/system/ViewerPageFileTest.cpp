// Page files through the real viewer: a page's subpages saved with "Save
// As...", opened again with "Open..." and stepped like subpages, the
// recent-file list kept across starts, a page that is not broadcast
// offering nothing to save, and files that cannot be read reported without
// losing the viewer.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DibSurface.h"
#include "GdiHandles.h"
#include "HostProcess.h"
#include "PageFile.h"
#include "Screenshot.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr int kSubPagePane = 2;
constexpr int kFileNameComboBox = 0x47C;  // the common file dialogs' name field
constexpr int kFileNameEdit = 0x480;      // the same field in older dialog layouts

std::wstring TempFilePath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
    uint8_t chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
  }
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

constexpr wchar_t kRecentFilesKey[] = L"Software\\Velmor Tessaline\\Obsidane Teletext\\Recent File List";

std::wstring RecentFile(int number) {
  wchar_t path[MAX_PATH] = {};
  DWORD size = sizeof path;
  const std::wstring name = L"File" + std::to_wstring(number);
  if (RegGetValueW(HKEY_CURRENT_USER, kRecentFilesKey, name.c_str(), RRF_RT_REG_SZ, nullptr, path, &size) !=
      ERROR_SUCCESS)
    return L"<none>";
  return path;
}

// The system's message box icon that message box `box` shows: each is drawn
// at the size of the box's icon control on the box's own background and
// compared with the screen.  Null while the control shows none of them
// (before the box has painted it, say).
const wchar_t* MessageBoxIconOf(HWND box) {
  const wchar_t* const icons[] = {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION};
  HWND control = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child && !control; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) control = child;
  RECT area{};
  if (!control || !GetWindowRect(control, &area)) return nullptr;
  ttx::com::CBitmap shown(CaptureScreenArea(area));
  const PixelImage onScreen = BitmapPixels(shown.Get());
  if (onScreen.Empty()) return nullptr;

  for (const wchar_t* icon : icons) {
    CDibSurface surface(onScreen.width, onScreen.height, onScreen.At(0, 0));
    if (!surface.IsValid()) continue;
    DrawIconEx(surface.Dc(), 0, 0, LoadIconW(nullptr, icon), onScreen.width, onScreen.height, 0, nullptr, DI_NORMAL);
    const PixelImage expected = surface.Pixels();
    if (expected.pixels.size() != onScreen.pixels.size()) continue;
    size_t differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) differing += expected.pixels[i] != onScreen.pixels[i];
    // A few pixels of slack for a background that is not quite even.
    if (differing <= expected.pixels.size() / 50) return icon;
  }
  return nullptr;
}

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

bool SameDisplayRows(const ttx::PageRecord& a, const ttx::PageRecord& b) {
  return std::memcmp(a.Display, b.Display, sizeof a.Display) == 0;
}

class ViewerPageFileTest : public ViewerTest {
 protected:
  void TearDown() override {
    DeleteFileW(m_path.c_str());
    ViewerTest::TearDown();
  }

  HWND WaitForDialog() const {
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(ViewerId(), L"#32770")) != nullptr; }, kLimit))
        << "no dialog of the viewer";
    return dialog;
  }

  // Runs the file dialog of `command` on `path` as a person would: types
  // the name and presses the dialog's default button.
  void ChooseFile(UINT command, const std::wstring& path) const {
    PostMessageW(Windows().frame, WM_COMMAND, command, 0);
    const HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    HWND name = GetDlgItem(dialog, kFileNameComboBox);
    if (!name) name = GetDlgItem(dialog, kFileNameEdit);
    ASSERT_NE(name, nullptr) << "no file name field in " << testing::PrintToString(WindowText(dialog));
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kLimit)) << "the file dialog stayed open";
  }

  // Waits until the page area shows `record`.
  testing::AssertionResult WaitForPicture(const ttx::PageRecord& record) const {
    int differing = -1;
    if (WaitFor([&] { return (differing = PixelsDifferingFrom(record, L"Lucida Console")) == 0; }, kLimit))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ";
  }

  void Scroll(UINT request) const {
    PostMessageW(Windows().page, WM_VSCROLL, request, 0);
    Settle();
  }

  std::wstring m_path;
};

TEST_F(ViewerPageFileTest, ThreeSavedSubPagesOpenAgainAndStepLikeSubPages) {
  SetViewerSetting(L"AutoSubPages", 0);
  StartViewer();
  const ttx::gen::Page& story = PageWithSubPages(1, 3);
  GoTo(story.magazine, story.page);
  ASSERT_TRUE(WaitForPane(kSubPagePane, L"1/3"));

  m_path = TempFilePath(L"three subpages.tt2");
  DeleteFileW(m_path.c_str());
  ChooseFile(CmdSaveAs, m_path);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WaitFor([&] { return (bytes = FileBytes(m_path)).size() == 8 + 3 * 1092; }, kLimit))
      << "the saved file has " << bytes.size() << " bytes";

  ttx::CMemoryByteSource source(bytes.data(), bytes.size());
  ttx::PageFile saved;
  ttx::PageFileFault fault;
  ASSERT_TRUE(ttx::ReadPageFile(source, saved, fault)) << fault.message;
  EXPECT_EQ(saved.Magazine, story.magazine);
  EXPECT_EQ(saved.Page, story.page);
  EXPECT_EQ(saved.SubPage, 0);
  for (uint8_t i = 0; i < 3; ++i) {
    const std::optional<ttx::PageRecord> broadcast = FetchPage(story.magazine, story.page, i);
    ASSERT_TRUE(broadcast);
    EXPECT_TRUE(SameDisplayRows(saved.Pages[i], *broadcast)) << "subpage " << int{i};
  }

  ChooseFile(CmdOpen, m_path);
  EXPECT_TRUE(WaitFor([&] { return WindowText(Windows().frame) == FileNameOf(m_path) + L" - Obsidane Teletext"; }, kLimit))
      << "title: " << testing::PrintToString(WindowText(Windows().frame));
  EXPECT_TRUE(WaitForPicture(saved.Pages[0])) << "the first page of the file";
  EXPECT_EQ(SaveScreenshot(Windows().frame, "viewer-page-file"), S_OK);
  Scroll(SB_LINEDOWN);
  EXPECT_TRUE(WaitForPicture(saved.Pages[1])) << "one line down";
  Scroll(SB_BOTTOM);
  Scroll(SB_LINEDOWN);
  EXPECT_TRUE(WaitForPicture(saved.Pages[2])) << "down from the last page";
  Scroll(SB_LINEUP);
  EXPECT_TRUE(WaitForPicture(saved.Pages[1])) << "one line up";

  Command(CmdGoBack);
  EXPECT_TRUE(WaitForPane(kPagePane, PagePaneText(story.magazine, story.page))) << "back to the broadcast page";

  // The file joined the recent-file list, which the next start offers.
  ASSERT_TRUE(CloseViewer());
  EXPECT_EQ(RecentFile(1), m_path);
  StartViewer();
  Command(TTX_RECENT_FILE_COMMAND_FIRST);
  EXPECT_TRUE(WaitFor([&] { return WindowText(Windows().frame) == FileNameOf(m_path) + L" - Obsidane Teletext"; }, kLimit))
      << "the first recent file; title: " << testing::PrintToString(WindowText(Windows().frame));
  EXPECT_TRUE(WaitForPicture(saved.Pages[0]));

  // The File menu as a person opens it, with the file in its list.
  PostMessageW(Windows().frame, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  const HWND menu = WaitForPopupMenu();
  ASSERT_NE(menu, nullptr) << "the File menu did not open";
  EXPECT_EQ(SaveWindowScreenshot(menu, "viewer-recent-files"), S_OK);
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(menu); }, kLimit)) << "the menu stayed open";
}

TEST_F(ViewerPageFileTest, APageThatIsNotBroadcastOffersNothingToSaveAndSavesNothing) {
  StartViewer();
  const ttx::PageAddress missing{ttx::kCurrentStation, 0, 0x99, 0, {}};
  m_path = TempFilePath(L"nothing.tt2");
  DeleteFileW(m_path.c_str());

  // "Save As..." chosen from the File menu as a person does: on a page on
  // screen it asks for a file; on a page the service does not carry it is
  // grey and does nothing.
  struct Case {
    const char* page;
    bool asksForAFile;
  };
  for (const Case c : {Case{"100", true}, Case{"899", false}}) {
    SCOPED_TRACE(c.page);
    if (!c.asksForAFile) {
      SendRegistered(Windows().frame, L"WM_TT_GOTOPAGE", ttx::PackPageAddress(missing), 0);
      ASSERT_TRUE(WaitForPane(kPagePane, L"Page 899"));
      ASSERT_TRUE(WaitFor([&] { return PageNumberGreen(Windows().page); }, kLimit)) << "the page is not shown as missing";
    }
    PostMessageW(Windows().frame, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    const HWND menu = WaitForPopupMenu();
    ASSERT_NE(menu, nullptr) << "the File menu did not open";
    if (!c.asksForAFile) {
      EXPECT_EQ(SaveWindowScreenshot(menu, "viewer-save-as-grey"), S_OK);
    }
    PostMessageW(menu, WM_CHAR, 's', 0);
    if (c.asksForAFile) {
      const HWND dialog = WaitForDialog();
      ASSERT_NE(dialog, nullptr);
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kLimit)) << "the file dialog stayed open";
    } else {
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(menu); }, kLimit)) << "the menu stayed open";
      Settle();
      EXPECT_EQ(FindProcessWindow(ViewerId(), L"#32770"), nullptr) << "a grey \"Save As...\" opened a dialog";
    }
  }

  // The command reaching the page window anyway finds no subpage to write:
  // it says so and leaves no file behind.
  ChooseFile(CmdSaveAs, m_path);
  const HWND box = WaitForDialog();
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_EQ(WindowText(box), L"Obsidane Teletext");
  EXPECT_NE(DialogText(box).find(L"There are currently no pages to save."), std::wstring::npos)
      << testing::PrintToString(DialogText(box));
  const wchar_t* icon = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (icon = MessageBoxIconOf(box)) != nullptr; }, kLimit)) << "no system icon shown";
  EXPECT_EQ(icon, IDI_INFORMATION) << "not the information icon";
  EXPECT_EQ(SaveWindowScreenshot(box, "viewer-nothing-to-save"), S_OK);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, kLimit)) << "the message stayed open";
  Settle();
  EXPECT_EQ(GetFileAttributesW(m_path.c_str()), INVALID_FILE_ATTRIBUTES) << "a file was written";
}

TEST_F(ViewerPageFileTest, AFileThatCannotBeReadIsReportedAndTheViewerGoesOn) {
  struct Case {
    const wchar_t* name;
    bool written;
    const wchar_t* told;
  };
  const Case cases[] = {
      {L"missing.tt2", false, L"Cannot open"},
      {L"cut.tt2", true, L"ends inside page 2 of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    m_path = TempFilePath(c.name);
    DeleteFileW(m_path.c_str());
    if (c.written) {
      // A file announcing three pages that ends inside the second.
      std::vector<uint8_t> cut(8 + 1092 + 100, ' ');
      cut[0] = 3, cut[1] = cut[2] = cut[3] = 0;
      ASSERT_NO_FATAL_FAILURE(WriteFileBytes(m_path, cut));
    }
    StartViewerWith(L"\"" + m_path + L"\"");
    const HWND box = WaitForDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(DialogText(box).find(c.told), std::wstring::npos) << testing::PrintToString(DialogText(box));
    EXPECT_NE(DialogText(box).find(m_path), std::wstring::npos) << "the message names the file";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, kLimit));
    Command(CmdGoHome);
    EXPECT_TRUE(WaitForPane(kPagePane, L"Page 100")) << "the viewer goes on to broadcast pages";
    EXPECT_TRUE(CloseViewer());
    DeleteFileW(m_path.c_str());
  }
}

}  // namespace
}  // namespace ttxtest
