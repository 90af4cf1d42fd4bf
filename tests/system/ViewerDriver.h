// Driving the real viewer, lumiview.exe, from a test or a measurement: its
// components registered in the run's prefix, its per-user settings, the
// program started and ended, its windows found, messages sent to it, and
// what it shows read from outside its process (the status bar's panes, the
// toolbar's buttons, window texts, the pixels of a window).  No test
// framework here: the viewer's system tests and bench/win share it.
//
// Wine keeps a menu in the process that made it: another process cannot
// read a menu's items, only see its pop-up window.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "PixelImage.h"

namespace ttxtest {

inline constexpr wchar_t kFrameClass[] = L"QorTtxWndClass";
inline constexpr wchar_t kPageWindowClass[] = L"QorTtxPageWindow";
inline constexpr int kMessagePane = 0;  // the status bar's message pane
inline constexpr int kPagePane = 1;     // right of it, "Page NNN"

// The full path of the built lumiview.exe.
std::wstring LumiViewPath();

// Registers the server and the surrogate host in the current prefix and
// leaves only "Dump File" = `dumpPath` in the lumiview key, as make run
// does; false when a registration fails.
bool PrepareViewerPrefix(const std::wstring& dumpPath);
// Takes back what PrepareViewerPrefix did.
void CleanViewerPrefix();

// The viewer's per-user settings, HKCU "Software\Velmor Tessaline\Obsidane
// Teletext\Settings" of the current prefix: cleared, set before a start,
// read after the viewer wrote them at its end.
void ClearViewerProfile();
void SetViewerSetting(const wchar_t* name, DWORD value);
void SetViewerSetting(const wchar_t* name, const std::wstring& value);
std::optional<DWORD> ViewerSettingDword(const wchar_t* name);
std::optional<std::wstring> ViewerSettingString(const wchar_t* name);

// The string `id` of lumiview.exe's string table, as the viewer shows it.
std::wstring ViewerString(UINT id);

// The viewer's frame with its status bar and page window.
struct ViewerWindows {
  HWND frame = nullptr;
  HWND statusBar = nullptr;
  HWND page = nullptr;

  bool Complete() const { return frame && statusBar && page; }
};

// The windows of the viewer now on the desktop; parts not (yet) there are null.
ViewerWindows FindViewerWindows();

// A visible top-level window of process `processId` of class `className`
// (a dialog is "#32770", a pop-up menu "#32768"), captioned `title` when
// one is given; null when there is none.
HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title = nullptr);
std::wstring WindowText(HWND window);
// The texts of the static controls of `dialog` one after another, each
// followed by a space: what a message box says.
std::wstring DialogText(HWND dialog);

// One lumiview.exe started for a test; it does not outlive its owner.
class CViewerProcess {
 public:
  // Starts `program` (the built lumiview.exe unless another copy is named)
  // with `arguments` after its path.
  explicit CViewerProcess(const std::wstring& arguments = {}, const std::wstring& program = LumiViewPath());
  // A viewer that another program (the shell) started for the caller.
  struct Existing {
    DWORD processId;
  };
  explicit CViewerProcess(Existing viewer) : m_id(viewer.processId) {}
  CViewerProcess(const CViewerProcess&) = delete;
  CViewerProcess& operator=(const CViewerProcess&) = delete;
  // Ends the viewer when it still runs.
  ~CViewerProcess();

  bool Started() const { return m_id != 0; }
  DWORD Id() const { return m_id; }

  // Waits until the frame is visible with its status bar and page window.
  bool WaitForWindows(std::chrono::milliseconds limit);
  const ViewerWindows& Windows() const { return m_windows; }

  // Posts WM_CLOSE to the frame and waits for the process to end; true when
  // it has (else it is left to the destructor).
  bool Close(std::chrono::milliseconds limit);
  // Waits for the process to end by itself; true when it has.
  bool WaitForEnd(std::chrono::milliseconds limit) const;

 private:
  DWORD m_id = 0;
  ViewerWindows m_windows;
};

// Memory in the process of a window, for a message whose lParam points at
// data: the window's process reads or fills it there and the caller copies
// it back.
class CRemoteBuffer {
 public:
  CRemoteBuffer(HWND window, size_t size);
  CRemoteBuffer(const CRemoteBuffer&) = delete;
  CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;
  ~CRemoteBuffer();

  bool Valid() const { return m_address != nullptr; }
  LPARAM Address() const { return reinterpret_cast<LPARAM>(m_address); }
  // Copies `size` bytes (at most the buffer's size) out of the buffer; false on failure.
  bool Read(void* local, size_t size) const;
  // Copies `size` bytes (at most the buffer's size) into the buffer; false on failure.
  bool Write(const void* local, size_t size) const;

 private:
  HANDLE m_process = nullptr;
  void* m_address = nullptr;
  size_t m_size = 0;
};

// The text of pane `pane` of a status bar in another process; "<no
// process>" when that process cannot be opened.
std::wstring StatusPaneText(HWND statusBar, int pane);

// The toolbar of `frame` (its TOOLBARCLASSNAME child).
HWND FindToolBar(HWND frame);
// The state (TBSTATE_*) and style (BTNS_*) of the toolbar button of
// `command`, and its rectangle in the toolbar's client coordinates; empty
// when there is no such button.
std::optional<BYTE> ToolBarButtonState(HWND toolBar, UINT command);
std::optional<BYTE> ToolBarButtonStyle(HWND toolBar, UINT command);
std::optional<RECT> ToolBarButtonRect(HWND toolBar, UINT command);

// Sends the registered message `name` (such as "WM_TT_GOTOPAGE") and
// returns its result.  The page window handles the server's messages sent
// from another program later, from its queue (it may not call the server
// while the sender waits): WaitForQueue then says when they are done.
LRESULT SendRegistered(HWND window, const wchar_t* name, WPARAM wParam, LPARAM lParam);

// Waits until the viewer of `frame` has handled every message posted to it
// so far and then done its idle work (status panes, toolbar buttons): a
// marker posted behind them (the Home button disabled and TBSTATE_MARKED)
// has come through and the idle update has enabled the button again.
// Posted messages of one thread are handled in order.
bool WaitForQueue(HWND frame, std::chrono::milliseconds limit);

// The mouse cursor is shown (the foreground window's thread has not hidden it).
bool CursorShowing();

// The client area of `window` (of any process) as it is on the screen.
PixelImage ClientPixels(HWND window);

// How many pixels of `pixels` are not black.
int CountNonBlack(const PixelImage& pixels);

// The page window's margin around its page image on every side, and the
// image's size: the client area less the margins.
inline constexpr int kPageMargin = 5;
SIZE PageImageSize(HWND page);
// The page number at the top-left corner of page window `page` is green:
// the page is missing (or digits are being typed).
bool PageNumberGreen(HWND page);

}  // namespace ttxtest
