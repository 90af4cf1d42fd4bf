// CToolBar: the platform's toolbar control built from a toolbar resource
// (resource type 241: version 1, image width, image height, button count,
// then one command id per button, 0 for a separator) and the bitmap of the
// same id, whose images sit side by side in button order (separators have
// none), with kMaskColour as the transparent colour.  Each button's text is
// the tool tip part of its command's string (after the first newline).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "CommandRouter.h"

namespace ttx::ui {

class CToolBar {
 public:
  static constexpr COLORREF kMaskColour = RGB(255, 0, 255);

  CToolBar() = default;
  CToolBar(const CToolBar&) = delete;
  CToolBar& operator=(const CToolBar&) = delete;
  // The window goes with its parent; the image list goes here.
  ~CToolBar();

  // false when the resource is missing or malformed or the control cannot
  // be created.  style adds to WS_CHILD | WS_VISIBLE | CCS_TOP.
  bool Create(HWND parent, UINT controlId, UINT resourceId, DWORD style);

  HWND Hwnd() const { return m_hwnd; }
  void SetButtonSize(int width, int height);

  // Gives the button of `command` a drop-down arrow: beside the button, or
  // (`whole`) the whole button opens the menu.  The arrow sends the parent
  // TBN_DROPDOWN instead of a command.  false when there is no such button.
  bool SetDropDown(UINT command, bool whole);
  // The button of `command` in screen coordinates; empty when there is none.
  RECT ButtonScreenRect(UINT command) const;

  // Enables and checks every button from its command's state.
  void UpdateButtons(const CCommandRouter& router) const;

 private:
  bool AddButtons(UINT resourceId);

  HWND m_hwnd = nullptr;
  HIMAGELIST m_images = nullptr;
};

}  // namespace ttx::ui
