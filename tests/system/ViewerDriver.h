// Driving the real viewer, lumiview.exe, from a test or a measurement: its
// components registered in the run's prefix, the program started and ended,
// its windows found, and what it shows read from outside its process (the
// status bar's panes, the pixels of a window).  No test framework here: the
// viewer's system tests and bench/win share it.
#pragma once

#include <windows.h>

#include <chrono>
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

// The viewer's frame with its status bar and page window.
struct ViewerWindows {
  HWND frame = nullptr;
  HWND statusBar = nullptr;
  HWND page = nullptr;

  bool Complete() const { return frame && statusBar && page; }
};

// The windows of the viewer now on the desktop; parts not (yet) there are null.
ViewerWindows FindViewerWindows();

// One lumiview.exe started for a test; it does not outlive its owner.
class CViewerProcess {
 public:
  // Starts lumiview.exe with `arguments` after its path.
  explicit CViewerProcess(const std::wstring& arguments = {});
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

// The text of pane `pane` of a status bar in another process: copied into
// memory of that process and read back from there.  "<no process>" when
// that process cannot be opened.
std::wstring StatusPaneText(HWND statusBar, int pane);

// The client area of `window` (of any process) as it is on the screen.
PixelImage ClientPixels(HWND window);

// How many pixels of `pixels` are not black.
int CountNonBlack(const PixelImage& pixels);

}  // namespace ttxtest
