// CTeletextFrame: the viewer's top-level window.  It holds the page window
// as its only pane between a toolbar and a status bar, owns the title and
// full-screen mode, shows the page and subpage in the status bar, and hands
// keys, focus and page-navigation messages to the page window.  It keeps
// the "Fast Text" submenu filled with the shown page's FastText links, and
// its toolbar's Back, Forward and Font buttons open drop-down menus of
// history entries and fonts.  When the teletext server's process ends, the
// status bar says so.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameWindow.h"
#include "PageAddress.h"
#include "PageWindow.h"
#include "Profile.h"
#include "RecentFileList.h"

namespace ttx::display {

class CTeletextFrame final : public ui::CFrameWindow {
 public:
  static constexpr wchar_t kClassName[] = L"QorTtxWndClass";

  // The profile MUST outlive the frame.
  // `recentFiles`, when given, MUST outlive the frame: the File menu lists
  // it and the page files the page window reads or writes join it.
  explicit CTeletextFrame(const ui::CProfile& profile, ui::CRecentFileList* recentFiles = nullptr);
  ~CTeletextFrame() override;

  // Creates and shows the frame on page `start` (page 100 when none).
  // false when the window or the page window's server cannot be created.
  bool Create(int showCommand, const std::optional<PageAddress>& start);

  CPageWindow* PageWindow() const { return m_pageWindow.get(); }
  bool FullScreen() const { return m_fullScreen; }

  bool HandleCommand(UINT id) override;
  std::optional<ui::CommandState> QueryCommandState(UINT id) override;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnCreate(const CREATESTRUCTW& create) override;
  void OnDestroy() override;
  void OnClose() override;
  void OnSetFocus(HWND previous) override;
  void OnKeyDown(UINT key, UINT flags) override;
  void OnChar(wchar_t character, UINT flags) override;
  void OnActivateApp(bool active, DWORD threadId) override;
  void OnInitMenuPopup(HMENU menu, UINT position, bool systemMenu) override;
  // The favourites' owner-drawn menu items are the page window's to size and draw.
  void OnMeasureItem(UINT controlId, MEASUREITEMSTRUCT& item) override;
  void OnDrawItem(UINT controlId, const DRAWITEMSTRUCT& item) override;
  LRESULT OnNotify(const NMHDR& header) override;

 private:
  void EnterFullScreen();
  void LeaveFullScreen();
  void UpdateTitle();
  void ShowServerLost();
  void BuildFastTextMenu();
  void OnToolBarDropDown(UINT button);
  void ShowHistoryMenu(UINT button, long direction);
  void ShowFontMenu();

  const ui::CProfile& m_profile;
  ui::CRecentFileList* m_recentFiles;
  std::unique_ptr<CPageWindow> m_pageWindow;
  bool m_fullScreen = false;
  WINDOWPLACEMENT m_placement{};
  bool m_toolBarWasVisible = true;
  bool m_statusBarWasVisible = true;
  PageAddress m_start;
  // The font menu's families, as commands 150 onwards.
  std::vector<std::wstring> m_fontFamilies;
  bool m_serverLostShown = false;
};

}  // namespace ttx::display
