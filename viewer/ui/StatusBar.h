// CStatusBar: the platform's status bar with a message pane that takes the
// free width and, to its right, panes named by ids.  A named pane is as
// wide as the string of its id (a sample text such as "Page 888") and shows
// the text of its id's command state; a disabled state or one without text
// leaves it empty.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "CommandRouter.h"

namespace ttx::ui {

class CStatusBar {
 public:
  // paneIds: the panes right of the message pane, left to right.
  bool Create(HWND parent, UINT controlId, std::vector<UINT> paneIds);

  HWND Hwnd() const { return m_hwnd; }

  // After the parent's size changed: the bar's height and the panes' widths.
  void Layout();

  void SetMessageText(const std::wstring& text);
  // Pane 0 is the message pane, 1... the named panes.
  std::wstring PaneText(int pane) const;

  void UpdatePanes(const CCommandRouter& router);

 private:
  void SetPaneText(int pane, const std::wstring& text);

  HWND m_hwnd = nullptr;
  std::vector<UINT> m_paneIds;
  std::vector<int> m_paneWidths;
  std::vector<std::wstring> m_texts;  // what each named pane shows
};

}  // namespace ttx::ui
