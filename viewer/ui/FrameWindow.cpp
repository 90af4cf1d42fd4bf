#include "FrameWindow.h"

#include <iterator>

namespace ttx::ui {

namespace {

// The bar's own visibility: while the frame is still hidden (during its
// creation) IsWindowVisible says no for every child.
bool IsVisibleChild(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE); }

int WindowHeight(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}

}  // namespace

CFrameWindow::CFrameWindow() { m_router.Add(*this); }

bool CFrameWindow::LoadAcceleratorTable(UINT resourceId) {
  m_accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
  return m_accelerators != nullptr;
}

void CFrameWindow::RecalcLayout() {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  if (IsVisibleChild(m_toolBar.Hwnd())) {
    SendMessageW(m_toolBar.Hwnd(), TB_AUTOSIZE, 0, 0);
    client.top += WindowHeight(m_toolBar.Hwnd());
  }
  if (IsVisibleChild(m_statusBar.Hwnd())) {
    m_statusBar.Layout();
    client.bottom -= WindowHeight(m_statusBar.Hwnd());
  }
  if (m_pane) {
    MoveWindow(m_pane, client.left, client.top, client.right - client.left,
               client.bottom > client.top ? client.bottom - client.top : 0, TRUE);
  }
}

bool CFrameWindow::PreTranslateMessage(MSG& message) {
  if (IsOwnedDialogMessage(message)) return true;
  if (!m_accelerators || !Hwnd()) return false;
  if (message.hwnd != Hwnd() && !IsChild(Hwnd(), message.hwnd)) return false;
  return TranslateAcceleratorW(Hwnd(), m_accelerators, &message) != 0;
}

// The keyboard moves between the controls of the modeless dialogs the frame
// owns (the search dialogs), which no one else adds to the message loop.
bool CFrameWindow::IsOwnedDialogMessage(MSG& message) const {
  if (!Hwnd() || !message.hwnd) return false;
  const HWND dialog = GetAncestor(message.hwnd, GA_ROOT);
  if (!dialog || dialog == Hwnd() || GetWindow(dialog, GW_OWNER) != Hwnd()) return false;
  wchar_t className[8] = {};
  GetClassNameW(dialog, className, static_cast<int>(std::size(className)));
  return lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(dialog, &message);
}

void CFrameWindow::OnIdle() {
  if (!Hwnd()) return;
  if (m_toolBar.Hwnd()) m_toolBar.UpdateButtons(m_router);
  if (m_statusBar.Hwnd()) m_statusBar.UpdatePanes(m_router);
}

bool CFrameWindow::HandleCommand(UINT) { return false; }

std::optional<CommandState> CFrameWindow::QueryCommandState(UINT) { return std::nullopt; }

void CFrameWindow::OnCommand(UINT id, UINT code, HWND control) {
  // Menus (code 0), accelerators (code 1) and toolbar buttons carry
  // commands; other controls' notifications do not.
  const bool isCommand = !control || control == m_toolBar.Hwnd();
  if (!isCommand || code > 1 || !m_router.Route(id)) Default();
}

void CFrameWindow::OnInitMenuPopup(HMENU menu, UINT, bool systemMenu) {
  if (systemMenu) {
    Default();
    return;
  }
  m_router.UpdateMenu(menu);
}

void CFrameWindow::OnSize(UINT, int, int) { RecalcLayout(); }

}  // namespace ttx::ui
