/*
 * Builds the status bar. Create sizes each named pane once, from the width of its id's resource
 * string in the bar's font plus padding. Layout then places the named panes from the right edge,
 * and the message pane 0 takes what is left. UpdatePanes asks the router for each id's state and
 * writes pane index + 1 only when its text changed; m_texts holds what each pane last showed.
 */
#include "StatusBar.h"

#include <commctrl.h>

#include "ResourceString.h"

namespace ttx::ui {

namespace {

// Room for the pane's borders around its sample text.
constexpr int kPanePadding = 12;

int TextWidth(HWND window, const std::wstring& text) {
  const HDC dc = GetDC(window);
  if (!dc) return 0;
  // The bar's own font is selected so that the text is measured as the bar draws it, not in the
  // DC's default font; the previous object is put back before the DC is released.
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return size.cx;
}

}  // namespace

bool CStatusBar::Create(HWND parent, UINT controlId, std::vector<UINT> paneIds) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  m_hwnd = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)), GetModuleHandleW(nullptr),
                           nullptr);
  if (!m_hwnd) return false;
  m_paneIds = std::move(paneIds);
  m_texts.assign(m_paneIds.size(), std::wstring());
  m_paneWidths.clear();
  for (UINT id : m_paneIds) m_paneWidths.push_back(TextWidth(m_hwnd, LoadResourceString(id)) + kPanePadding);
  Layout();
  return true;
}

void CStatusBar::Layout() {
  // WM_SIZE makes the bar fit itself to its parent before its client width is read.
  SendMessageW(m_hwnd, WM_SIZE, 0, 0);
  RECT client{};
  GetClientRect(m_hwnd, &client);
  // Right edges, from the last pane back; the last runs to the bar's end.
  std::vector<int> edges(m_paneIds.size() + 1);
  int right = client.right;
  // A right edge of -1 makes the last part run to the bar's end. For a 400-pixel bar with pane
  // widths 80 and 60, the edges are {260, 340, -1}: the message pane ends at 260, the first named
  // pane runs from 260 to 340, and the last from 340 to the end.
  edges.back() = -1;
  for (size_t pane = m_paneIds.size(); pane > 0; --pane) {
    right -= m_paneWidths[pane - 1];
    edges[pane - 1] = right > 0 ? right : 0;
  }
  SendMessageW(m_hwnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void CStatusBar::SetMessageText(const std::wstring& text) { SetPaneText(0, text); }

void CStatusBar::SetPaneText(int pane, const std::wstring& text) {
  SendMessageW(m_hwnd, SB_SETTEXTW, pane, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring CStatusBar::PaneText(int pane) const {
  const LRESULT length = LOWORD(SendMessageW(m_hwnd, SB_GETTEXTLENGTHW, pane, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(m_hwnd, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void CStatusBar::UpdatePanes(const CCommandRouter& router) {
  for (size_t index = 0; index < m_paneIds.size(); ++index) {
    const CommandState state = router.QueryState(m_paneIds[index]);
    const std::wstring text = state.enabled && state.text ? *state.text : std::wstring();
    // Only real changes: setting a text repaints the pane.
    if (text == m_texts[index]) continue;
    m_texts[index] = text;
    SetPaneText(static_cast<int>(index) + 1, text);
  }
}

}  // namespace ttx::ui
