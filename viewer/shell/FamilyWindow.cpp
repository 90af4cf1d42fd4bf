// Implementation notes: identifiers travel in message parameters and
// answers as 32-bit values (AppIdFromParam), so any wParam or lParam is a
// valid identifier of some application; the list of running members
// ignores identifiers once it is full.  A member announcing itself with
// identifier 0 ("none") is not listed: 0 is no application, and it could
// never leave the list because a dying notice with 0 is the liveness probe.
#include "FamilyWindow.h"

#include "ShellRegistration.h"
#include "FamilyMessages.h"
#include "ProgramPaths.h"
#include "WaitCursor.h"

namespace ttx::shell {

using family::AppIdFromParam;
using family::kNoApp;

namespace {

constexpr wchar_t kFamilyWindowClass[] = L"TtxFamilyWindow";
constexpr int kArmchairSize = 4096;
// SetThreadExecutionState: the system and the display stay on.
constexpr DWORD kSystemAndDisplayRequired = 0x00000001 | 0x00000002;

// A window's title, up to 256 characters.
std::wstring TitleOf(HWND window) {
  wchar_t title[257] = {};
  GetWindowTextW(window, title, 257);
  return title;
}

bool IsTitledFamilyIgnoringCase(HWND window) {
  const std::wstring title = TitleOf(window);
  return CompareStringOrdinal(title.c_str(), -1, kFamilyWindowTitle, -1, TRUE) == CSTR_EQUAL;
}

// SetThreadExecutionState exists from Windows 98/2000 on: looked up at run
// time so that the program still starts where it is missing.
void KeepDisplayOn(bool on) {
  using SetStateFunction = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setState =
      kernel ? reinterpret_cast<SetStateFunction>(
                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadExecutionState")))
             : nullptr;
  if (setState) setState(on ? kSystemAndDisplayRequired : 0);
}

}  // namespace

std::optional<LRESULT> SendFamilyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kFamilySendTimeoutMs, &answer)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(answer);
}

bool CFamilyWindow::Create(family::AppId appId) {
  m_appId = appId;
  WNDCLASSEXW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kFamilyWindowClass;
  if (!RegisterWindowClass(windowClass)) return false;
  ui::WindowArgs args;
  args.className = kFamilyWindowClass;
  args.title = kFamilyWindowTitle;
  args.style = WS_POPUP;
  args.exStyle = WS_EX_TOOLWINDOW;
  args.rect = RECT{0, 0, 0, 0};
  if (!CWnd::Create(args)) return false;

  const std::wstring directory = ui::ProgramDirectory();
  if (appId == family::kRemoteControl) {
    // The remote control installs the whole family.
    for (family::AppId id = family::kTelevision; id <= family::kDvdPlayer; ++id) RegisterAppPath(id, directory);
  } else {
    RegisterAppPath(appId, directory);
  }
  AnnounceStart();
  KillConflictingApps();
  SetNoQuitArmchairModeOnDeactivate(0);
  return true;
}

std::vector<HWND> CFamilyWindow::OtherFamilyWindows() const {
  // A snapshot: the sends that follow run handlers that may create or
  // destroy windows, which would cut a walk along the live chain short.
  std::vector<HWND> windows;
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (window != Hwnd() && TitleOf(window) == kFamilyWindowTitle) windows.push_back(window);
  }
  return windows;
}

void CFamilyWindow::AnnounceStart() {
  const FamilyMessages& m = FamilyMessages::Get();
  bool modeKnown = false;
  bool applicationKnown = false;
  for (HWND window : OtherFamilyWindows()) {
    // One answer per running instance: no duplicate check here.
    const auto answer = SendFamilyMessage(window, m.FamilyAppStarting, static_cast<WPARAM>(m_appId), 0);
    if (answer && AppIdFromParam(static_cast<uint64_t>(*answer)) != kNoApp) {
      m_runningApps.Append(AppIdFromParam(static_cast<uint64_t>(*answer)));
    }
    if (!modeKnown) {
      const auto mode = SendFamilyMessage(window, m.GetArmchairMode, static_cast<WPARAM>(m_appId), 0);
      if (mode) m_armchairMode = AppIdFromParam(static_cast<uint64_t>(*mode));
      modeKnown = mode.has_value();
    }
    if (!applicationKnown) {
      const auto application =
          SendFamilyMessage(window, m.GetArmchairApplication, static_cast<WPARAM>(m_appId), 0);
      if (application) m_armchairApplication = AppIdFromParam(static_cast<uint64_t>(*application));
      applicationKnown = application.has_value();
    }
  }
}

void CFamilyWindow::AnnounceEnd() {
  const FamilyMessages& m = FamilyMessages::Get();
  for (HWND window : OtherFamilyWindows()) {
    SendFamilyMessage(window, m.FamilyAppDying, static_cast<WPARAM>(m_appId), 0);
  }
}

void CFamilyWindow::BroadcastToFamily(UINT message, LPARAM lParam) {
  m_broadcastMessage = message;
  m_broadcastParam = lParam;
  EnumWindows(&CFamilyWindow::BroadcastToWindow, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK CFamilyWindow::BroadcastToWindow(HWND window, LPARAM self) {
  auto& family = *reinterpret_cast<CFamilyWindow*>(self);
  if (!IsTitledFamilyIgnoringCase(window)) return TRUE;
  // A handler reached by this send may start a broadcast of its own, which
  // overwrites the two fields: the rest of this one needs them back.
  const UINT message = family.m_broadcastMessage;
  const LPARAM lParam = family.m_broadcastParam;
  SendFamilyMessage(window, message, static_cast<WPARAM>(family.m_appId), lParam);
  family.m_broadcastMessage = message;
  family.m_broadcastParam = lParam;
  return TRUE;
}

bool CFamilyWindow::IsAppRunning(family::AppId id, bool askPeers) {
  if (!askPeers) return m_runningApps.Contains(id);
  // Dying windows answer the probe with 0: that names no application.
  if (id == kNoApp) return false;
  const UINT probe = FamilyMessages::Get().FamilyAppDying;
  for (HWND window : OtherFamilyWindows()) {
    const auto answer = SendFamilyMessage(window, probe, 0, 0);
    if (answer && AppIdFromParam(static_cast<uint64_t>(*answer)) == id) return true;
  }
  return false;
}

void CFamilyWindow::ForgetApp(family::AppId id) {
  if (!m_runningApps.Contains(id) || IsAppRunning(id, true)) return;
  m_runningApps.Remove(id);
}

bool CFamilyWindow::PumpOneMessage() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return true;
  if (message.message == WM_QUIT) {
    // The program's own loop must still see it.
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

void CFamilyWindow::KillApp(family::AppId id) {
  BroadcastToFamily(FamilyMessages::Get().KillYourself, static_cast<LPARAM>(id));
  const DWORD start = GetTickCount();
  for (;;) {
    if (!PumpOneMessage()) break;
    if (!IsAppRunning(id, false)) return;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kKillWaitMs) break;
    // Sleeps until a message comes (sent ones included) rather than spin.
    MsgWaitForMultipleObjectsEx(0, nullptr, kKillWaitMs - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  ForgetApp(id);
}

void CFamilyWindow::KillConflictingApps() {
  const auto conflicts = family::ConflictingApps(m_appId);
  if (conflicts.empty()) return;
  ui::CWaitCursor wait;
  // A copy: each KillApp takes its member off the list and moves the later
  // entries down, so walking the list itself would skip the entry after
  // each member closed.
  const auto listed = m_runningApps.Entries();
  const std::vector<family::AppId> running(listed.begin(), listed.end());
  for (family::AppId id : running) {
    for (family::AppId conflict : conflicts) {
      if (id == conflict) KillApp(id);
    }
  }
}

int32_t CFamilyWindow::SetArmchairMode(int32_t mode) {
  const FamilyMessages& m = FamilyMessages::Get();
  m_armchairMode = mode;
  if (mode == 0) SetArmchairApplication(kNoApp);
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, kArmchairSize, kArmchairSize, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  BroadcastToFamily(m.PreDisplayChange, 0);
  BroadcastToFamily(m.SetArmchairMode, mode);
  KeepDisplayOn(mode != 0);
  BroadcastToFamily(m.PostDisplayChange, 0);
  if (mode == 0) {
    ShowWindow(Hwnd(), SW_HIDE);
    UpdateWindow(GetDesktopWindow());
  }
  return m_armchairMode;
}

void CFamilyWindow::SetArmchairApplication(family::AppId id) {
  m_armchairApplication = id;
  BroadcastToFamily(FamilyMessages::Get().SetArmchairApplication, id);
}

void CFamilyWindow::SetNoQuitArmchairModeOnDeactivate(int32_t flag) {
  m_noQuitArmchairModeOnDeactivate = flag;
  BroadcastToFamily(FamilyMessages::Get().NoQuitArmchairModeOnDeactivate, flag);
}

LRESULT CFamilyWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const auto answer = OnFamilyMessage(message, wParam, lParam)) return *answer;
  return CWnd::WndProc(message, wParam, lParam);
}

std::optional<LRESULT> CFamilyWindow::OnFamilyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered messages lie in 0xC000-0xFFFF; a failed registration gives
  // 0, which must not match.
  if (message < 0xC000) return std::nullopt;
  const FamilyMessages& m = FamilyMessages::Get();
  const LRESULT self = m_appId;
  const int32_t value = AppIdFromParam(static_cast<uint64_t>(lParam));
  if (message == m.FamilyAppStarting) {
    const family::AppId sender = AppIdFromParam(wParam);
    if (sender != kNoApp) m_runningApps.AppendUnique(sender);
    return self;
  }
  if (message == m.FamilyAppDying) return OnAppDying(AppIdFromParam(wParam));
  if (message == m.QueryIdent || message == m.CancelMode) return self;
  if (message == m.SetMode) {
    m_mode = value;
    return self;
  }
  if (message == m.SetArmchairMode) {
    m_armchairMode = value;
    return self;
  }
  if (message == m.GetArmchairMode) return m_armchairMode;
  if (message == m.GetArmchairApplication) return m_armchairApplication;
  if (message == m.SetArmchairApplication) {
    m_armchairApplication = value;
    return 0;
  }
  if (message == m.NoQuitArmchairModeOnDeactivate) {
    m_noQuitArmchairModeOnDeactivate = value;
    return 0;
  }
  if (message == m.GetArmchairModeRes) return -1;
  if (message == m.FinishedStarting) {
    ShowWindow(Hwnd(), SW_HIDE);
    return 0;
  }
  if (message == m.KillYourself) {
    OnKillYourself(value);
    return 0;
  }
  return std::nullopt;
}

LRESULT CFamilyWindow::OnAppDying(family::AppId id) {
  if (m_dying) return 0;
  if (id != kNoApp) ForgetApp(id);
  return m_appId;
}

void CFamilyWindow::OnKillYourself(family::AppId target) {
  if (target != m_appId) return;
  const HWND main = m_mainWindow ? m_mainWindow() : nullptr;
  // Closes as if the user had chosen Close, once the sender has its answer.
  if (main) PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CFamilyWindow::OnDestroy() {
  m_dying = true;
  AnnounceEnd();
  CWnd::OnDestroy();
}

void CFamilyWindow::OnPaint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Hwnd(), &paint);
  RECT client;
  GetClientRect(Hwnd(), &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(Hwnd(), &paint);
}

BOOL CFamilyWindow::OnEraseBackground(HDC) { return TRUE; }

}  // namespace ttx::shell
