/*
 * Binds each window to its CWnd object and routes its messages through virtual handlers. Create
 * passes the object as the creation parameter, and StaticWndProc stores it in the window's
 * user-data slot at WM_NCCREATE. Dispatch records the message in progress so Default() can forward
 * it, and catches exceptions. At WM_NCDESTROY it unbinds the object. WndProc unpacks wParam/lParam
 * into one handler per message, and each base handler passes its message on to Default().
 */
#include "Wnd.h"

#include <windowsx.h>

namespace ttx::ui {

namespace {

// The signed macros keep negative coordinates negative. A screen point left of the primary monitor
// gives x = -1, where LOWORD would give 65535.
POINT PointFrom(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

CWnd::~CWnd() { Destroy(); }

bool CWnd::RegisterWindowClass(WNDCLASSEXW windowClass) {
  // Setting cbSize and the procedure here means callers fill in only the class-specific fields.
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &CWnd::StaticWndProc;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWnd::Create(const WindowArgs& args) {
  const RECT& r = args.rect;
  // A default left edge makes the size default too. Otherwise the rect becomes a size: {10, 20,
  // 110, 220} creates a 100 x 200 window at (10, 20).
  const bool useDefault = r.left == CW_USEDEFAULT;
  // The result is not kept because StaticWndProc already stored the handle in m_hwnd, and cleared
  // it again if creation failed.
  CreateWindowExW(args.exStyle, args.className, args.title, args.style, r.left, r.top,
                  useDefault ? CW_USEDEFAULT : r.right - r.left, useDefault ? CW_USEDEFAULT : r.bottom - r.top,
                  args.parent, args.menu, GetModuleHandleW(nullptr), this);
  // m_hwnd was set at WM_NCCREATE and cleared again if creation failed.
  return m_hwnd;
}

void CWnd::Destroy() {
  // DestroyWindow ends with WM_NCDESTROY, which clears m_hwnd in Dispatch, so a second call or the
  // destructor does nothing.
  if (m_hwnd) DestroyWindow(m_hwnd);
}

LRESULT CALLBACK CWnd::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->m_hwnd = hwnd;
    // From here the user-data slot holds the object pointer, so no derived window may store
    // anything else there.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) have no object yet.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Dispatch(message, wParam, lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler that sends this window another message re-enters Dispatch. Restoring the outer
  // message afterwards keeps Default() in that handler tied to its own message.
  const Message outer = m_current;  // handlers may send messages to this window
  m_current = Message{message, wParam, lParam};
  LRESULT result = 0;
  try {
    result = WndProc(message, wParam, lParam);
  } catch (...) {
    // A failing handler leaves the message to the system rather than let the
    // exception unwind through the system's frames.
    result = Default();
  }
  m_current = outer;
  // This runs after WndProc, so the system's own WM_NCDESTROY processing still had a valid handle.
  // Clearing the slot and m_hwnd afterwards leaves nothing pointing at the object.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    m_hwnd = nullptr;
    OnNcDestroy();
  }
  return result;
}

// Handlers take no arguments here because the message in progress is already in m_current.
LRESULT CWnd::Default() { return DefWindowProcW(m_hwnd, m_current.message, m_current.wParam, m_current.lParam); }

LRESULT CWnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning -1 makes the system abandon creation. WM_NCDESTROY then clears m_hwnd, so Create
    // returns null.
    case WM_CREATE: return OnCreate(*reinterpret_cast<CREATESTRUCTW*>(lParam)) ? 0 : -1;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam) != 0);
      return 0;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), HIWORD(lParam)); return 0;
    case WM_CHAR: OnChar(static_cast<wchar_t>(wParam), HIWORD(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(PointFrom(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(PointFrom(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(PointFrom(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(PointFrom(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(PointFrom(lParam), static_cast<UINT>(wParam)); return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam), PointFrom(lParam));
      return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wParam), PointFrom(lParam)); return 0;
    case WM_SETCURSOR:
      return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_VSCROLL:
      // The thumb position is read as a signed 16-bit value.
      OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MEASUREITEM:
      OnMeasureItem(static_cast<UINT>(wParam), *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      // TRUE reports the item as handled even when the base handler only called Default().
      return TRUE;
    case WM_DRAWITEM:
      OnDrawItem(static_cast<UINT>(wParam), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0, static_cast<DWORD>(lParam)); return 0;
    case WM_DISPLAYCHANGE:
      OnDisplayChange(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    default: return Default();
  }
}

bool CWnd::OnCreate(const CREATESTRUCTW&) { return true; }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnCommand(UINT, UINT, HWND) { Default(); }
LRESULT CWnd::OnNotify(const NMHDR&) { return Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBackground(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnInitMenuPopup(HMENU, UINT, bool) { Default(); }
void CWnd::OnSetFocus(HWND) { Default(); }
void CWnd::OnKeyDown(UINT, UINT) { Default(); }
void CWnd::OnChar(wchar_t, UINT) { Default(); }
void CWnd::OnMouseMove(POINT, UINT) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnLButtonDown(POINT, UINT) { Default(); }
void CWnd::OnLButtonUp(POINT, UINT) { Default(); }
void CWnd::OnLButtonDblClk(POINT, UINT) { Default(); }
void CWnd::OnRButtonDown(POINT, UINT) { Default(); }
void CWnd::OnMouseWheel(int, UINT, POINT) { Default(); }
void CWnd::OnCaptureChanged(HWND) { Default(); }
void CWnd::OnContextMenu(HWND, POINT) { Default(); }
BOOL CWnd::OnSetCursor(HWND, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnVScroll(UINT, int, HWND) { Default(); }
void CWnd::OnMeasureItem(UINT, MEASUREITEMSTRUCT&) { Default(); }
void CWnd::OnDrawItem(UINT, const DRAWITEMSTRUCT&) { Default(); }
void CWnd::OnActivateApp(bool, DWORD) { Default(); }
void CWnd::OnDisplayChange(UINT, int, int) { Default(); }
// WM_NCDESTROY is not in the switch, so it was already processed through Default(). This runs with
// m_hwnd null, so overrides cannot call Default().
void CWnd::OnNcDestroy() {}

}  // namespace ttx::ui
