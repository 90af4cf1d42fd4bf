// The page window's advise sinks.
#include "PageWindowSink.h"

#include <new>

#include "TtMessages.h"

namespace ttx::display {

// Uses nothrow new, so the result is null when memory runs out; otherwise the caller owns the one
// reference the object starts with and gives it up with Release.
CPageWindowSink* CPageWindowSink::Create(HWND window) { return new (std::nothrow) CPageWindowSink(window); }

void CPageWindowSink::Post(UINT message, WPARAM wParam) const {
  // The window handle is read once from the atomic; after Disconnect it is null and a late call on
  // any COM thread posts nothing, and PostMessageW never waits for the window's thread.
  if (HWND window = m_window.load()) PostMessageW(window, message, wParam, 0);
}

STDMETHODIMP CPageWindowSink::PageChanged(BYTE SubPage) noexcept {
  // The sub page byte travels in wParam; lParam is always 0 for every message this sink posts.
  Post(TtMessages::Get().PageChanged, SubPage);
  return S_OK;
}

STDMETHODIMP CPageWindowSink::NumSubPagesChanged() noexcept {
  Post(TtMessages::Get().NumSubPagesChanged, 0);
  return S_OK;
}

STDMETHODIMP CPageWindowSink::SubPageChanged() noexcept {
  Post(TtMessages::Get().SubPageChanged, 0);
  return S_OK;
}

STDMETHODIMP CPageWindowSink::HeaderChanged(DWORD dwConnection) noexcept {
  // A late call for a header connection already given up is dropped, and
  // "none" never matches.
  const DWORD cookie = m_headerCookie.load();
  if (cookie != kNoConnection && dwConnection == cookie) Post(TtMessages::Get().HeaderChanged, 0);
  return S_OK;
}

// Station queries and changes are accepted without any message; of the station calls, only a
// reload reaches the window.
STDMETHODIMP CPageWindowSink::QueryStationChange(short) noexcept { return S_OK; }

STDMETHODIMP CPageWindowSink::StationChanged(short) noexcept { return S_OK; }

STDMETHODIMP CPageWindowSink::StationReload() noexcept {
  // A reload uses the fixed WM_APP-based message rather than one from TtMessages.
  Post(kStationReloadMessage, 0);
  return S_OK;
}

STDMETHODIMP CPageWindowSink::ServiceDataUpdate(short, BYTE, BYTE, BYTE) noexcept {
  Post(TtMessages::Get().ServiceDataChanged, 0);
  return S_OK;
}

}  // namespace ttx::display
