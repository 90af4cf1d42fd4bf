/*
 * Shows the splash picture in a frameless, topmost popup centred on the primary screen. Create
 * sizes the window from the picture named by the machine-wide registry value, while OnPaint
 * reloads the picture named by the profile entry on each paint. LoadPicture serves both and falls
 * back to the bitmap resource.
 */
#include "SplashWindow.h"

#include "RegKey.h"
#include "ViewerIds.h"

namespace ttx::shell {

namespace {

constexpr wchar_t kSplashWindowClass[] = L"TtxSplashWindow";
constexpr wchar_t kAdaptationsKey[] = L"Software\\Velmor Tessaline\\lumiview\\Adaptations";
constexpr wchar_t kAdaptationsSection[] = L"Adaptations";
constexpr wchar_t kSplashEntry[] = L"Splash";

// An empty name when the key cannot be opened or the value cannot be read; LoadPicture then takes
// the resource.
std::wstring MachineSplashFile() {
  com::CRegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAdaptationsKey, KEY_READ) != ERROR_SUCCESS) return {};
  return key.ReadString(kSplashEntry).value_or(std::wstring());
}

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

com::CBitmap CSplashWindow::LoadPicture(const std::wstring& file) {
  if (!file.empty()) {
    // Width and height 0 keep the file's own size.
    com::CBitmap picture(static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    if (picture) return picture;
  }
  return com::CBitmap(static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0)));
}

bool CSplashWindow::Create() {
  const com::CBitmap picture = LoadPicture(MachineSplashFile());
  if (!picture) return false;
  const SIZE size = SizeOf(picture.Get());
  // The corner that centres the picture: a 400-pixel-wide picture on a 1920-pixel screen starts at
  // (1920 - 400) / 2 = 760.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;

  WNDCLASSEXW windowClass{};
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kSplashWindowClass;
  if (!RegisterWindowClass(windowClass)) return false;
  ui::WindowArgs args;
  args.className = kSplashWindowClass;
  args.style = WS_POPUP | WS_VISIBLE;
  args.exStyle = WS_EX_TOOLWINDOW;
  args.rect = RECT{left, top, left + size.cx, top + size.cy};
  const HWND window = CWnd::Create(args);
  if (!window) return false;
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // The client edge is removed, and SWP_FRAMECHANGED makes the system recompute the frame, so the
  // client area spans the whole picture.
  SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  UpdateWindow(window);
  // The window is raised to the top of the z-order only after its first paint.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

void CSplashWindow::OnPaint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Hwnd(), &paint);
  const std::wstring file =
      m_profile ? m_profile->GetProfileString(kAdaptationsSection, kSplashEntry, L"") : std::wstring();
  const com::CBitmap picture = LoadPicture(file);
  const com::CCreatedDc memory(CreateCompatibleDC(dc));
  if (picture && memory) {
    // The picture stays selected into the memory context for the copy, which takes the client's
    // size from the picture's top-left corner.
    const com::CSelection selected(memory.Get(), picture.Get());
    RECT client;
    GetClientRect(Hwnd(), &client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
  }
  EndPaint(Hwnd(), &paint);
}

// The picture covers the window.
BOOL CSplashWindow::OnEraseBackground(HDC) { return TRUE; }

}  // namespace ttx::shell
