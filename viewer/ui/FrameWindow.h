// CFrameWindow: the base of a top-level window with a menu bar, a toolbar,
// a status bar and one pane between them.  It routes every command (menu,
// accelerator, toolbar button) through its command router, whose first
// target is the frame itself; greys and checks menu items as they open and
// toolbar buttons and status panes at idle, all from the targets' command
// states; and translates its accelerators before messages are dispatched.
//
// Add the frame to the message loop as a filter and as an idle handler.
#pragma once

#include <windows.h>

#include "CommandRouter.h"
#include "MessageLoop.h"
#include "StatusBar.h"
#include "ToolBar.h"
#include "Wnd.h"

namespace ttx::ui {

class CFrameWindow : public CWnd, public ICommandTarget, public IMessageFilter, public IIdleHandler {
 public:
  CFrameWindow();
  // The window goes before the bars' objects (the toolbar's image list).
  ~CFrameWindow() override { Destroy(); }

  CCommandRouter& Router() { return m_router; }
  CToolBar& ToolBar() { return m_toolBar; }
  CStatusBar& StatusBar() { return m_statusBar; }

  // The accelerator table of the program's module; false when missing.
  bool LoadAcceleratorTable(UINT resourceId);

  // The window between the bars, sized by RecalcLayout.
  void SetPane(HWND pane) { m_pane = pane; }
  // Places the visible bars and gives the pane the rest of the client area.
  void RecalcLayout();

  // Accelerators for messages to the frame and its child windows, and the
  // keyboard of the modeless dialogs it owns.
  bool PreTranslateMessage(MSG& message) override;
  // Toolbar buttons and status panes.
  void OnIdle() override;

  // The frame's own commands; the base takes none.
  bool HandleCommand(UINT id) override;
  std::optional<CommandState> QueryCommandState(UINT id) override;

 protected:
  void OnCommand(UINT id, UINT code, HWND control) override;
  void OnInitMenuPopup(HMENU menu, UINT position, bool systemMenu) override;
  void OnSize(UINT type, int width, int height) override;

 private:
  bool IsOwnedDialogMessage(MSG& message) const;

  CCommandRouter m_router;
  CToolBar m_toolBar;
  CStatusBar m_statusBar;
  HWND m_pane = nullptr;
  HACCEL m_accelerators = nullptr;  // a resource: never destroyed
};

}  // namespace ttx::ui
