// The page advise relay.
#include "PageAdviseRelay.h"

#include <new>
#include <utility>

#include "ComPtr.h"

namespace ttx::display {

namespace {

constexpr wchar_t kWindowClass[] = L"TtxPageAdviseRelay";
constexpr UINT kRelayedCall = WM_APP + 1;  // wParam the call, lParam the subpage

}  // namespace

CPageAdviseRelay* CPageAdviseRelay::Create(IPageAdvise& target) {
  // The window class is registered once per process, on the first Create; if registration fails
  // the stored atom stays zero and every later Create returns null.
  static const ATOM windowClass = [] {
    WNDCLASSW description{};
    description.lpfnWndProc = WindowProc;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = kWindowClass;
    return RegisterClassW(&description);
  }();
  if (!windowClass) return nullptr;
  // The relay starts at reference count 1; if the window cannot be made, Release destroys it and
  // the destructor's Disconnect finds no window.
  auto* relay = new (std::nothrow) CPageAdviseRelay(target);
  if (!relay) return nullptr;
  relay->m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  if (!relay->m_window) {
    relay->Release();
    return nullptr;
  }
  // The user data points back to the relay without a reference, so WindowProc can find it; until
  // this line a relayed message finds zero and is dropped.
  SetWindowLongPtrW(relay->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(relay));
  return relay;
}

CPageAdviseRelay::~CPageAdviseRelay() { Disconnect(); }

void CPageAdviseRelay::Disconnect() {
  // The target is cleared before the window goes, so any later delivery finds no target, and
  // destroying the message-only window discards calls still queued for it.
  m_target = nullptr;
  if (HWND window = std::exchange(m_window, nullptr)) DestroyWindow(window);
}

STDMETHODIMP CPageAdviseRelay::PageChanged(BYTE SubPage) noexcept { return Post(Call::PageChanged, SubPage); }
STDMETHODIMP CPageAdviseRelay::NumSubPagesChanged() noexcept { return Post(Call::NumSubPagesChanged, 0); }
STDMETHODIMP CPageAdviseRelay::SubPageChanged() noexcept { return Post(Call::SubPageChanged, 0); }

HRESULT CPageAdviseRelay::Post(Call call, BYTE subPage) const {
  // Posting returns to the server at once, so the server's lock is never held while the link does
  // its work.
  if (m_window) PostMessageW(m_window, kRelayedCall, static_cast<WPARAM>(call), subPage);
  return S_OK;
}

void CPageAdviseRelay::Deliver(Call call, BYTE subPage) {
  // The call may release the link's last outside reference, which
  // disconnects and releases this relay: both live until it has returned.
  const ComPtr<CPageAdviseRelay> self(this);
  const ComPtr<IPageAdvise> target(m_target);
  // After Disconnect the target is null and the posted call is dropped.
  if (!target) return;
  switch (call) {
    case Call::PageChanged: target->PageChanged(subPage); break;
    case Call::NumSubPagesChanged: target->NumSubPagesChanged(); break;
    case Call::SubPageChanged: target->SubPageChanged(); break;
  }
}

LRESULT CALLBACK CPageAdviseRelay::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRelayedCall) return DefWindowProcW(window, message, wParam, lParam);
  if (auto* relay = reinterpret_cast<CPageAdviseRelay*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
    relay->Deliver(static_cast<Call>(wParam), static_cast<BYTE>(lParam));
  return 0;
}

}  // namespace ttx::display
