// Driving the real viewer (see ViewerDriver.h).
#include "ViewerDriver.h"

#include <commctrl.h>

#include <vector>

#include "GdiHandles.h"
#include "HostProcess.h"
#include "Screenshot.h"

namespace ttxtest {

std::wstring LumiViewPath() { return WindowsPath(TTX_LUMIVIEW_PATH); }

bool PrepareViewerPrefix(const std::wstring& dumpPath) {
  if (FAILED(RegisterDll(LumiServerPath(), true))) return false;
  if (RunProgram(L"\"" + LumiProxyPath() + L"\" /RegServer") != 0) return false;
  ClearSettings();
  SetSettingString(L"Dump File", dumpPath);
  return true;
}

void CleanViewerPrefix() {
  RunProgram(L"\"" + LumiProxyPath() + L"\" /UnregServer");
  RegisterDll(LumiServerPath(), false);
  ClearSettings();
}

ViewerWindows FindViewerWindows() {
  ViewerWindows windows;
  windows.frame = FindWindowW(kFrameClass, nullptr);
  if (!windows.frame) return windows;
  windows.statusBar = FindWindowExW(windows.frame, nullptr, STATUSCLASSNAMEW, nullptr);
  windows.page = FindWindowExW(windows.frame, nullptr, kPageWindowClass, nullptr);
  return windows;
}

CViewerProcess::CViewerProcess(const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + LumiViewPath() + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  m_id = StartProgram(commandLine);
}

CViewerProcess::~CViewerProcess() {
  if (m_id && !WaitForProcessEnd(m_id, 0)) EndProcess(m_id);
}

bool CViewerProcess::WaitForWindows(std::chrono::milliseconds limit) {
  return WaitFor(
      [&] {
        m_windows = FindViewerWindows();
        return m_windows.Complete() && IsWindowVisible(m_windows.frame);
      },
      limit);
}

bool CViewerProcess::Close(std::chrono::milliseconds limit) {
  const HWND frame = m_windows.frame ? m_windows.frame : FindViewerWindows().frame;
  if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
  return WaitForEnd(limit);
}

bool CViewerProcess::WaitForEnd(std::chrono::milliseconds limit) const {
  return m_id && WaitForProcessEnd(m_id, static_cast<DWORD>(limit.count()));
}

std::wstring StatusPaneText(HWND statusBar, int pane) {
  DWORD processId = 0;
  GetWindowThreadProcessId(statusBar, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return L"<no process>";
  std::wstring text;
  constexpr size_t kChars = 256;
  void* remote = VirtualAllocEx(process, nullptr, kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
  if (remote) {
    const LRESULT length = SendMessageW(statusBar, SB_GETTEXTLENGTHW, pane, 0);
    if (LOWORD(length) < kChars) {
      SendMessageW(statusBar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(remote));
      std::vector<wchar_t> local(kChars, L'\0');
      SIZE_T read = 0;
      if (ReadProcessMemory(process, remote, local.data(), local.size() * sizeof(wchar_t), &read))
        text.assign(local.data(), LOWORD(length));
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

PixelImage ClientPixels(HWND window) {
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return {};
  OffsetRect(&client, origin.x, origin.y);
  ttx::com::CBitmap bitmap(CaptureScreenArea(client));
  return bitmap ? BitmapPixels(bitmap.Get()) : PixelImage{};
}

int CountNonBlack(const PixelImage& pixels) {
  return pixels.width * pixels.height - pixels.Count(0, 0, pixels.width, pixels.height, RGB(0, 0, 0));
}

}  // namespace ttxtest
