// The page window's server connection.
#include "ServerConnection.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ttx::display {

namespace {

// The remote teletext server class: only its ITeletextServer is used.
constexpr CLSID kRemoteServerClass = {0xBA99F0CB, 0xD4F1, 0x41A5, {0x94, 0xC0, 0x6F, 0x23, 0x0F, 0x39, 0xCD, 0x78}};

// Packet 8/30 of magazine 0, designation code 0: the broadcast time.
constexpr BYTE kServiceMagazine = 0;
constexpr BYTE kServicePacket = 30;
constexpr BYTE kServiceDesignation = 0;

HRESULT CreateServer(const std::wstring& serverMachine, ITeletextServer** server) {
  // One interface is requested: its pointer comes back in query.pItf, with its own result in
  // query.hr.
  MULTI_QI query{&IID_ITeletextServer, nullptr, S_OK};
  HRESULT hr;
  // An empty machine name means the local server process; otherwise the remote class is created on
  // the named machine.
  if (serverMachine.empty()) {
    hr = CoCreateInstanceEx(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &query);
  } else {
    // COSERVERINFO takes a non-const name, so a copy is handed over.
    std::wstring name = serverMachine;
    COSERVERINFO info{};
    info.pwszName = name.data();
    hr = CoCreateInstanceEx(kRemoteServerClass, nullptr, CLSCTX_REMOTE_SERVER, &info, 1, &query);
  }
  if (FAILED(hr)) return hr;
  // The object may be created while the interface query fails, so both results are checked.
  if (FAILED(query.hr)) return query.hr;
  *server = static_cast<ITeletextServer*>(query.pItf);
  return S_OK;
}

// The results COM gives for a call whose server process has ended.
bool ServerGone(HRESULT hr) {
  const HRESULT gone[] = {RPC_E_DISCONNECTED,
                          RPC_E_SERVER_DIED,
                          RPC_E_SERVER_DIED_DNE,
                          CO_E_OBJNOTCONNECTED,
                          HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
                          HRESULT_FROM_WIN32(RPC_S_CALL_FAILED),
                          HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE)};
  // Any other failure leaves the connection as it is.
  return std::find(std::begin(gone), std::end(gone), hr) != std::end(gone);
}

}  // namespace

HRESULT CServerConnection::Connect(HWND window, const std::wstring& serverMachine, bool advisePageUpdate) {
  // The earlier connection, with its advises and sink, is torn down first, so Connect can be
  // called again.
  Disconnect();
  m_window = window;
  const HRESULT hr = CreateServer(serverMachine, m_server.Receive());
  if (FAILED(hr)) return hr;
  // The sink is made only after the server; if it fails, the server is released again so no half
  // connection remains.
  m_sink = CPageWindowSink::Create(window);
  if (!m_sink) {
    m_server.Release();
    return E_OUTOFMEMORY;
  }
  // Advising is on only for a local server and only when asked, so a remote connection never
  // advises.
  m_adviseEnabled = serverMachine.empty() && advisePageUpdate;
  m_lost = false;
  return S_OK;
}

void CServerConnection::Disconnect() {
  // The advises end while the server and sink still exist, since each unadvise calls the server
  // and UnAdviseHeader also uses the sink.
  UnAdviseServiceData();
  UnAdviseStation();
  UnAdvisePage();
  UnAdviseHeader();
  ReleaseSink();
  m_server.Release();
  m_adviseEnabled = false;
}

bool CServerConnection::Succeeded(HRESULT hr) {
  // Only S_OK counts as success; S_FALSE and other success codes are treated as failure.
  if (hr == S_OK) return true;
  if (m_server && ServerGone(hr)) {
    // The cookies died with the server: nothing is left to unadvise.
    m_pageCookie = m_stationCookie = m_headerCookie = m_serviceDataCookie = kNoCookie;
    ReleaseSink();
    m_server.Release();
    m_lost = true;
    PostMessageW(m_window, kServerLostMessage, 0, 0);
  }
  return false;
}

void CServerConnection::ReleaseSink() {
  if (CPageWindowSink* sink = std::exchange(m_sink, nullptr)) {
    // Disconnect comes before Release: the server may keep its own reference, and any late call it
    // makes then posts nothing.
    sink->Disconnect();
    sink->Release();
  }
}

// False after a lost server too, since the server was released then.
bool CServerConnection::CanAdvise() const { return m_adviseEnabled && m_server; }

void CServerConnection::AdvisePage(const PageAddress& address) {
  // Each advise first ends the previous one of its kind, so at most one page advise is live.
  UnAdvisePage();
  if (!CanAdvise()) return;
  if (!Succeeded(m_server->AdvisePage(address.Channel, address.Magazine, address.Page, address.SubPage,
                                      &m_pageCookie, m_sink->Unknown())))
    m_pageCookie = kNoCookie;
}

void CServerConnection::UnAdvisePage() {
  if (m_pageCookie == kNoCookie) return;
  Succeeded(m_server->UnAdvisePage(&m_pageCookie));
  m_pageCookie = kNoCookie;
}

void CServerConnection::AdviseHeader(int16_t channel, uint8_t magazine) {
  UnAdviseHeader();
  if (!CanAdvise()) return;
  if (!Succeeded(m_server->AdviseHeader(channel, magazine, &m_headerCookie, m_sink->Unknown())))
    m_headerCookie = kNoCookie;
  // The sink learns the new cookie, or none after a failure; m_sink is null here if the server was
  // lost during the call.
  if (m_sink) m_sink->SetHeaderCookie(m_headerCookie);
}

void CServerConnection::UnAdviseHeader() {
  if (m_headerCookie == kNoCookie) return;
  // The sink stops matching before the unadvise, so a header call already on its way is dropped.
  m_sink->SetHeaderCookie(kNoCookie);
  Succeeded(m_server->UnAdviseHeader(&m_headerCookie));
  m_headerCookie = kNoCookie;
}

void CServerConnection::AdviseStation() {
  UnAdviseStation();
  if (!CanAdvise()) return;
  if (!Succeeded(m_server->AdviseStation(&m_stationCookie, m_sink->Unknown()))) m_stationCookie = kNoCookie;
}

void CServerConnection::UnAdviseStation() {
  if (m_stationCookie == kNoCookie) return;
  Succeeded(m_server->UnAdviseStation(&m_stationCookie));
  m_stationCookie = kNoCookie;
}

void CServerConnection::AdviseServiceData(int16_t station) {
  UnAdviseServiceData();
  if (!CanAdvise()) return;
  if (!Succeeded(m_server->AdviseServiceData(station, kServiceMagazine, kServicePacket, kServiceDesignation,
                                             &m_serviceDataCookie, m_sink->Unknown())))
    m_serviceDataCookie = kNoCookie;
}

void CServerConnection::UnAdviseServiceData() {
  if (m_serviceDataCookie == kNoCookie) return;
  // The cookie is cleared whatever the server answered.
  Succeeded(m_server->UnAdviseServiceData(&m_serviceDataCookie));
  m_serviceDataCookie = kNoCookie;
}

}  // namespace ttx::display
