// Driving the real viewer (see ViewerDriver.h).
#include "ViewerDriver.h"

#include <commctrl.h>

#include <iterator>
#include <vector>

#include "GdiHandles.h"
#include "HostProcess.h"
#include "PageWindowRules.h"
#include "Screenshot.h"

namespace ttxtest {

namespace {

// The profile key is the parent of the Settings key, so deleting its tree removes every setting
// together with anything else the viewer keeps beside them.
constexpr wchar_t kProfileKey[] = L"Software\\Velmor Tessaline\\Obsidane Teletext";
constexpr wchar_t kSettingsKey[] = L"Software\\Velmor Tessaline\\Obsidane Teletext\\Settings";

// Creates the Settings key when it is missing, so a value can be written right after
// ClearViewerProfile deleted the whole tree; it reports nothing, so a failed open or write shows
// up only when the viewer does not see the value.
void WriteSetting(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// The value `name` of type `type` as stored; empty when it is missing or of another type.
std::optional<std::vector<BYTE>> ReadSetting(const wchar_t* name, DWORD type) {
  // 4096 bytes is the most one value can hold here: a larger value makes RegGetValueW fail, and it
  // reads as missing.
  std::vector<BYTE> data(4096);
  DWORD size = static_cast<DWORD>(data.size());
  DWORD stored = REG_NONE;
  // RRF_RT_ANY lets every type through, so the type is checked here against what was actually
  // stored.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_ANY, &stored, data.data(), &size) !=
          ERROR_SUCCESS ||
      stored != type)
    return std::nullopt;
  // On success `size` holds the bytes actually written, so the vector shrinks to just them.
  data.resize(size);
  return data;
}

}  // namespace

std::wstring LumiViewPath() { return WindowsPath(TTX_LUMIVIEW_PATH); }

void ClearViewerProfile() { RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey); }

void SetViewerSetting(const wchar_t* name, DWORD value) { WriteSetting(name, REG_DWORD, &value, sizeof value); }

void SetViewerSetting(const wchar_t* name, const std::wstring& value) {
  // The size counts the terminating null, so "Arial" (5 characters) is written as 12 bytes.
  WriteSetting(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::optional<DWORD> ViewerSettingDword(const wchar_t* name) {
  const std::optional<std::vector<BYTE>> data = ReadSetting(name, REG_DWORD);
  // A REG_DWORD whose data is not exactly 4 bytes reads as missing, just like a value of another
  // type.
  if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
  return *reinterpret_cast<const DWORD*>(data->data());
}

std::optional<std::wstring> ViewerSettingString(const wchar_t* name) {
  const std::optional<std::vector<BYTE>> data = ReadSetting(name, REG_SZ);
  if (!data) return std::nullopt;
  // Trailing nulls are stripped, so the 12 bytes of "Arial" give 6 characters and then "Arial".
  std::wstring text(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::wstring ViewerString(UINT id) {
  // Loaded as a data file only to reach its string table, so none of the viewer's code runs; a
  // load failure gives an empty string, and longer strings are cut to 511 characters.
  HMODULE viewer = LoadLibraryExW(LumiViewPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!viewer) return {};
  wchar_t text[512] = {};
  const int length = LoadStringW(viewer, id, text, static_cast<int>(std::size(text)));
  FreeLibrary(viewer);
  return std::wstring(text, static_cast<size_t>(length > 0 ? length : 0));
}

// The server is registered before the proxy, and the first failure returns before any setting is
// touched.
bool PrepareViewerPrefix(const std::wstring& dumpPath) {
  if (FAILED(RegisterDll(LumiServerPath(), true))) return false;
  if (RunProgram(L"\"" + LumiProxyPath() + L"\" /RegServer") != 0) return false;
  ClearSettings();
  SetSettingString(L"Dump File", dumpPath);
  return true;
}

// Undoes the steps in reverse order and ignores their results, so every step runs even when an
// earlier one fails.
void CleanViewerPrefix() {
  RunProgram(L"\"" + LumiProxyPath() + L"\" /UnregServer");
  RegisterDll(LumiServerPath(), false);
  ClearSettings();
}

// FindWindowW returns just one top-level frame, and the status bar and page window are looked for
// only among its direct children.
ViewerWindows FindViewerWindows() {
  ViewerWindows windows;
  windows.frame = FindWindowW(kFrameClass, nullptr);
  if (!windows.frame) return windows;
  windows.statusBar = FindWindowExW(windows.frame, nullptr, STATUSCLASSNAMEW, nullptr);
  windows.page = FindWindowExW(windows.frame, nullptr, kPageWindowClass, nullptr);
  return windows;
}

namespace {

// Carries the criteria into the enumeration callback and brings the match back out; `found` stays
// null when nothing matches.
struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  const wchar_t* title;  // any when null
  HWND found;
};

// Returns TRUE to keep EnumWindows going and FALSE to stop it at the first match; classes are
// compared without case, titles exactly, and class names longer than 63 characters are truncated
// before the compare.
BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  if (owner != search.processId || !IsWindowVisible(window) || lstrcmpiW(name, search.className) != 0) return TRUE;
  if (search.title && WindowText(window) != search.title) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title) {
  WindowSearch search{processId, className, title, nullptr};
  EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Texts longer than 511 characters are cut; an empty caption and a failed call both give an empty
// string.
std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return std::wstring(text, static_cast<size_t>(length > 0 ? length : 0));
}

namespace {

// Sixteen characters are enough to compare against "Static"; EnumChildWindows visits every
// descendant, not only the direct children.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM collected) {
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  if (_wcsicmp(className, L"Static") == 0) *reinterpret_cast<std::wstring*>(collected) += WindowText(child) + L" ";
  return TRUE;
}

}  // namespace

std::wstring DialogText(HWND dialog) {
  std::wstring text;
  EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

// The program path is quoted so that spaces in it survive; Started() treats an id of 0 as no
// process.
CViewerProcess::CViewerProcess(const std::wstring& arguments, const std::wstring& program) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  m_id = StartProgram(commandLine);
}

CViewerProcess::~CViewerProcess() {
  // A zero wait only polls, so only a viewer still running is ended.
  if (m_id && !WaitForProcessEnd(m_id, 0)) EndProcess(m_id);
}

bool CViewerProcess::WaitForWindows(std::chrono::milliseconds limit) {
  return WaitFor(
      [&] {
        // Refreshed on each poll, so after a timeout it holds whichever windows were found last.
        m_windows = FindViewerWindows();
        return m_windows.Complete() && IsWindowVisible(m_windows.frame);
      },
      limit);
}

bool CViewerProcess::Close(std::chrono::milliseconds limit) {
  // A viewer that was adopted as Existing and never waited for its windows has no remembered
  // frame, so the desktop is searched; even without a frame it still waits for the end.
  const HWND frame = m_windows.frame ? m_windows.frame : FindViewerWindows().frame;
  if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
  return WaitForEnd(limit);
}

bool CViewerProcess::WaitForEnd(std::chrono::milliseconds limit) const {
  // With no process id this returns false at once instead of waiting.
  return m_id && WaitForProcessEnd(m_id, static_cast<DWORD>(limit.count()));
}

CRemoteBuffer::CRemoteBuffer(HWND window, size_t size) : m_size(size) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Needs the VM rights to allocate, read and write in the window's process; when opening or
  // allocating fails, Valid() is false.
  m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (m_process) m_address = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

CRemoteBuffer::~CRemoteBuffer() {
  // MEM_RELEASE requires a size of 0 and frees the whole allocation.
  if (m_address) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
  if (m_process) CloseHandle(m_process);
}

bool CRemoteBuffer::Read(void* local, size_t size) const {
  SIZE_T read = 0;
  // The size is checked first so that a copy never runs past the allocation, and a partial copy
  // counts as a failure.
  return m_address && size <= m_size && ReadProcessMemory(m_process, m_address, local, size, &read) && read == size;
}

bool CRemoteBuffer::Write(const void* local, size_t size) const {
  SIZE_T written = 0;
  return m_address && size <= m_size && WriteProcessMemory(m_process, m_address, local, size, &written) &&
         written == size;
}

std::wstring StatusPaneText(HWND statusBar, int pane) {
  constexpr size_t kChars = 256;
  CRemoteBuffer remote(statusBar, kChars * sizeof(wchar_t));
  if (!remote.Valid()) return L"<no process>";
  // The low word holds the length in characters; 256 or more would not fit with its null, so such
  // text reads as empty.
  const LRESULT length = SendMessageW(statusBar, SB_GETTEXTLENGTHW, pane, 0);
  if (LOWORD(length) >= kChars) return {};
  SendMessageW(statusBar, SB_GETTEXTW, pane, remote.Address());
  std::vector<wchar_t> local(kChars, L'\0');
  if (!remote.Read(local.data(), local.size() * sizeof(wchar_t))) return {};
  // The whole buffer is read, and then only the reported length is kept.
  return std::wstring(local.data(), LOWORD(length));
}

HWND FindToolBar(HWND frame) { return FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr); }

namespace {

std::optional<TBBUTTON> ToolBarButton(HWND toolBar, UINT command) {
  // An unknown command gives index -1; TB_GETBUTTON fills the TBBUTTON inside the toolbar's
  // process, hence the remote buffer.
  const LRESULT index = SendMessageW(toolBar, TB_COMMANDTOINDEX, command, 0);
  if (index < 0) return std::nullopt;
  CRemoteBuffer remote(toolBar, sizeof(TBBUTTON));
  TBBUTTON button{};
  if (!remote.Valid() || !SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(index), remote.Address()) ||
      !remote.Read(&button, sizeof button))
    return std::nullopt;
  return button;
}

}  // namespace

std::optional<BYTE> ToolBarButtonState(HWND toolBar, UINT command) {
  const std::optional<TBBUTTON> button = ToolBarButton(toolBar, command);
  return button ? std::optional<BYTE>(button->fsState) : std::nullopt;
}

std::optional<BYTE> ToolBarButtonStyle(HWND toolBar, UINT command) {
  const std::optional<TBBUTTON> button = ToolBarButton(toolBar, command);
  return button ? std::optional<BYTE>(button->fsStyle) : std::nullopt;
}

std::optional<RECT> ToolBarButtonRect(HWND toolBar, UINT command) {
  // TB_GETRECT takes the command id, not the index, and returns FALSE when there is no such
  // button.
  CRemoteBuffer remote(toolBar, sizeof(RECT));
  RECT rect{};
  if (!remote.Valid() || !SendMessageW(toolBar, TB_GETRECT, command, remote.Address()) ||
      !remote.Read(&rect, sizeof rect))
    return std::nullopt;
  return rect;
}

LRESULT SendRegistered(HWND window, const wchar_t* name, WPARAM wParam, LPARAM lParam) {
  // The same name yields the same message id in every process, so this matches the id the viewer
  // registered.
  return SendMessageW(window, RegisterWindowMessageW(name), wParam, lParam);
}

bool WaitForQueue(HWND frame, std::chrono::milliseconds limit) {
  constexpr UINT kMarkerButton = 142;  // Home: always enabled, never checked
  const HWND toolBar = FindToolBar(frame);
  // Only the enabled and marked bits are compared: enabled is 0x04 and marked is 0x80, so the
  // first wait looks for 0x84.
  const auto stateIs = [&](BYTE wanted) {
    const std::optional<BYTE> state = ToolBarButtonState(toolBar, kMarkerButton);
    return state && (*state & (TBSTATE_ENABLED | TBSTATE_MARKED)) == wanted;
  };
  // Marked and disabled: the idle update that follows the messages enables
  // it again and leaves the mark.
  if (!PostMessageW(toolBar, TB_SETSTATE, kMarkerButton, MAKELPARAM(TBSTATE_MARKED, 0)) ||
      !WaitFor([&] { return stateIs(TBSTATE_ENABLED | TBSTATE_MARKED); }, limit))
    return false;
  // Clearing the mark makes the next call start from plain enabled; a mark left behind would let
  // that call's first wait see 0x84 before its own post had been handled.
  return PostMessageW(toolBar, TB_SETSTATE, kMarkerButton, MAKELPARAM(TBSTATE_ENABLED, 0)) &&
         WaitFor([&] { return stateIs(TBSTATE_ENABLED); }, limit);
}

PixelImage ClientPixels(HWND window) {
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return {};
  // The client rectangle is moved into screen coordinates because the capture is taken from the
  // screen, so any window covering it is captured too.
  OffsetRect(&client, origin.x, origin.y);
  ttx::com::CBitmap bitmap(CaptureScreenArea(client));
  return bitmap ? BitmapPixels(bitmap.Get()) : PixelImage{};
}

int CountNonBlack(const PixelImage& pixels) {
  // Only the exact colour RGB(0, 0, 0) counts as black.
  return pixels.width * pixels.height - pixels.Count(0, 0, pixels.width, pixels.height, RGB(0, 0, 0));
}

SIZE PageImageSize(HWND page) {
  RECT client{};
  GetClientRect(page, &client);
  // A client area narrower or lower than 10 pixels gives a negative size.
  return {client.right - 2 * kPageMargin, client.bottom - 2 * kPageMargin};
}

bool CursorShowing() {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  // cbSize must be set before GetCursorInfo will fill the structure.
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

bool PageNumberGreen(HWND page) {
  const SIZE image = PageImageSize(page);
  const ttx::PixelRect field = ttx::PageNumberFieldRect(image.cx, image.cy);
  const PixelImage pixels = ClientPixels(page);
  if (pixels.Empty() || field.Width() <= 0) return false;
  // The field rectangle is in image coordinates, so it is shifted by the margin; a single pure
  // green pixel inside it is enough.
  return pixels.Count(kPageMargin + field.left, kPageMargin + field.top, kPageMargin + field.right,
                      kPageMargin + field.bottom, RGB(0x00, 0xFF, 0x00)) > 0;
}

}  // namespace ttxtest
