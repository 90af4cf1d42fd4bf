// CServerConnection: the page window's link to the teletext server: the
// server object, the window's advise sink and the four connection cookies.
//
// Connect creates the server through COM: the local server class in the
// surrogate process when no server machine is named (advising as the
// window's settings say), else the remote class on that machine (never
// advising: the window polls).  Every Advise and UnAdvise leaves its cookie
// at kNoCookie unless the server gave one, so Disconnect, which the window
// MUST call before its window goes, gives up exactly what is connected.
//
// The server runs in the surrogate host, another process, which may end
// while the viewer runs.  Every call's result goes through Succeeded: a
// result that says the server's process is gone drops the connection
// (Server() is then null and no cookie is held), Lost() says so and the
// window gets kServerLostMessage.
#pragma once

#include <windows.h>

#include <string>

#include "ComPtr.h"
#include "PageAddress.h"
#include "PageWindowSink.h"
#include "lumiserver.h"

namespace ttx::display {

// Posted to the window when its server is lost.
inline constexpr UINT kServerLostMessage = WM_APP + 2;

class CServerConnection {
 public:
  static constexpr DWORD kNoCookie = 0xFFFFFFFF;

  CServerConnection() = default;
  CServerConnection(const CServerConnection&) = delete;
  CServerConnection& operator=(const CServerConnection&) = delete;
  ~CServerConnection() { Disconnect(); }

  // The failure of creation or of the interface query; the connection is
  // then empty.
  HRESULT Connect(HWND window, const std::wstring& serverMachine, bool advisePageUpdate);
  // Unadvises every connected cookie, detaches the sink from the window and
  // releases the server.
  void Disconnect();

  // Null when not connected, also after the server was lost.
  ITeletextServer* Server() const { return m_server.Get(); }
  bool AdviseEnabled() const { return m_adviseEnabled; }

  // The result `hr` of a call to Server(): true for S_OK.  A result that
  // says the server's process is gone drops the connection.
  bool Succeeded(HRESULT hr);
  bool Lost() const { return m_lost; }

  // Each is a no-op without advising or without a server.
  void AdvisePage(const PageAddress& address);
  void UnAdvisePage();
  void AdviseHeader(int16_t channel, uint8_t magazine);
  void UnAdviseHeader();
  void AdviseStation();
  void AdviseServiceData(int16_t station);
  void UnAdviseServiceData();

  // The page is missing and its header is being followed.
  bool HeaderAdvised() const { return m_headerCookie != kNoCookie; }
  bool PageAdvised() const { return m_pageCookie != kNoCookie; }

 private:
  bool CanAdvise() const;
  void UnAdviseStation();
  void ReleaseSink();

  HWND m_window = nullptr;
  ComPtr<ITeletextServer> m_server;
  CPageWindowSink* m_sink = nullptr;  // one reference, while connected
  bool m_adviseEnabled = false;
  bool m_lost = false;
  DWORD m_pageCookie = kNoCookie;
  DWORD m_stationCookie = kNoCookie;
  DWORD m_headerCookie = kNoCookie;
  DWORD m_serviceDataCookie = kNoCookie;
};

}  // namespace ttx::display
