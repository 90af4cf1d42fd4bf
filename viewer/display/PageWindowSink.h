// CPageWindowSink: the page window's four advise sinks on one COM object.
// Every method only posts a message to the window and returns S_OK: COM
// MAY call it on any thread, and the window's state is touched only by the
// window's own thread when the message arrives.
//
// The window passes the object's IUnknown as the sink of every Advise call
// (the server asks it for the interface it needs), tells it the header
// cookie whenever that changes, and calls Disconnect before it is
// destroyed, so that a call arriving late posts to no window.
#pragma once

#include <windows.h>

#include <atomic>

#include "MultiInterfaceObject.h"
#include "lumiserver.h"

namespace ttx::display {

// The window's private message for a reload of the station's cache.
inline constexpr UINT kStationReloadMessage = WM_APP + 1;

class CPageWindowSink final
    : public CMultiInterfaceObject<IPageAdvise, IHeaderAdvise, IStationAdvise, IServiceDataAdvise> {
 public:
  // At reference count 1, posting to `window`.
  static CPageWindowSink* Create(HWND window);

  IUnknown* Unknown() { return static_cast<IPageAdvise*>(this); }
  static constexpr DWORD kNoConnection = 0xFFFFFFFF;

  // HeaderChanged posts only for this connection; kNoConnection = none.
  void SetHeaderCookie(DWORD cookie) { m_headerCookie = cookie; }
  void Disconnect() { m_window = nullptr; }

  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override;
  STDMETHODIMP NumSubPagesChanged() noexcept override;
  STDMETHODIMP SubPageChanged() noexcept override;
  STDMETHODIMP HeaderChanged(DWORD dwConnection) noexcept override;
  STDMETHODIMP QueryStationChange(short Station) noexcept override;
  STDMETHODIMP StationChanged(short Station) noexcept override;
  STDMETHODIMP StationReload() noexcept override;
  STDMETHODIMP ServiceDataUpdate(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode) noexcept override;

 private:
  explicit CPageWindowSink(HWND window) : m_window(window) {}
  ~CPageWindowSink() override = default;
  void Post(UINT message, WPARAM wParam) const;

  std::atomic<HWND> m_window;
  std::atomic<DWORD> m_headerCookie{kNoConnection};
};

}  // namespace ttx::display
