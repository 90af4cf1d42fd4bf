// CWnd: a thin owner of one HWND.  One static window procedure finds the
// object (from CREATESTRUCT at WM_NCCREATE) and forwards every message to
// the virtual WndProc, which cracks wParam/lParam once and calls one named
// handler per message.  A handler that does not take a message calls
// Default(), the system's default processing of the message in progress.
//
// Derived windows override the handlers they need, and WndProc only for
// messages without a handler (registered messages), calling the base for
// the rest.  No C++ exception leaves the window procedure.
#pragma once

#include <windows.h>

namespace ttx::ui {

// Creation parameters with their defaults (a top-level overlapped window).
struct WindowArgs {
  const wchar_t* className = nullptr;
  const wchar_t* title = L"";
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD exStyle = 0;
  RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};  // left, top, right, bottom
  HWND parent = nullptr;
  HMENU menu = nullptr;  // a child window's id, cast to HMENU
};

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys the window if it still exists.  By then the derived part is
  // gone and the base handlers see the last messages: a derived window that
  // handles WM_DESTROY MUST destroy its window in its own destructor.
  virtual ~CWnd();

  // Registers a window class whose procedure is ours; the fields other than
  // lpfnWndProc and cbSize are the caller's.  A class that is already
  // registered in this module counts as success.
  static bool RegisterWindowClass(WNDCLASSEXW windowClass);

  // Creates the window of a class registered with RegisterClass.  Null when
  // creation fails (OnCreate may refuse it).
  HWND Create(const WindowArgs& args);
  void Destroy();

  HWND Hwnd() const { return m_hwnd; }

 protected:
  // Cracks the message and calls its handler; messages without a handler
  // go to Default().
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  // The default processing of the message being handled.
  LRESULT Default();

  // false makes creation fail.
  virtual bool OnCreate(const CREATESTRUCTW& create);
  virtual void OnDestroy();
  virtual void OnClose();
  virtual void OnCommand(UINT id, UINT code, HWND control);
  virtual LRESULT OnNotify(const NMHDR& header);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint();
  // Nonzero: the background needs no erasing (windows that paint all of it).
  virtual BOOL OnEraseBackground(HDC dc);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnInitMenuPopup(HMENU menu, UINT position, bool systemMenu);
  virtual void OnSetFocus(HWND previous);
  virtual void OnKeyDown(UINT key, UINT flags);
  virtual void OnChar(wchar_t character, UINT flags);
  virtual void OnMouseMove(POINT point, UINT keys);
  virtual void OnMouseLeave();
  virtual void OnLButtonDown(POINT point, UINT keys);
  virtual void OnLButtonUp(POINT point, UINT keys);
  virtual void OnLButtonDblClk(POINT point, UINT keys);
  virtual void OnRButtonDown(POINT point, UINT keys);
  virtual void OnMouseWheel(int delta, UINT keys, POINT screenPoint);
  virtual void OnCaptureChanged(HWND newCapture);
  // point is in screen coordinates, (-1, -1) when opened from the keyboard.
  virtual void OnContextMenu(HWND window, POINT point);
  // TRUE: the cursor was set.
  virtual BOOL OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage);
  virtual void OnVScroll(UINT request, int position, HWND scrollBar);
  virtual void OnMeasureItem(UINT controlId, MEASUREITEMSTRUCT& item);
  virtual void OnDrawItem(UINT controlId, const DRAWITEMSTRUCT& item);
  virtual void OnActivateApp(bool active, DWORD threadId);
  virtual void OnDisplayChange(UINT bitsPerPixel, int width, int height);
  // The last message the window receives: the window handle is gone after
  // it.  The object MUST NOT delete itself here: the handlers that
  // destroyed the window may still be running on it.
  virtual void OnNcDestroy();

 private:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  Message m_current{};  // for Default()
};

}  // namespace ttx::ui
