// CTeletextFrame: the viewer's top-level window.  It holds the page window
// as its only pane between a toolbar and a status bar, owns the title and
// full-screen mode, shows the page and subpage in the status bar, and hands
// keys, focus and page-navigation messages to the page window.
//
// Not here yet: the FastText menu and the history and font drop-downs.
#pragma once

#include <windows.h>

#include <memory>

#include "FrameWindow.h"
#include "PageAddress.h"
#include "PageWindow.h"
#include "Profile.h"

namespace ttx::display {

class CTeletextFrame final : public ui::CFrameWindow {
 public:
  static constexpr wchar_t kClassName[] = L"QorTtxWndClass";

  // The profile MUST outlive the frame.
  explicit CTeletextFrame(const ui::CProfile& profile);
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

 private:
  void EnterFullScreen();
  void LeaveFullScreen();
  void UpdateTitle();

  const ui::CProfile& m_profile;
  std::unique_ptr<CPageWindow> m_pageWindow;
  bool m_fullScreen = false;
  WINDOWPLACEMENT m_placement{};
  bool m_toolBarWasVisible = true;
  bool m_statusBarWasVisible = true;
  PageAddress m_start;
};

}  // namespace ttx::display
