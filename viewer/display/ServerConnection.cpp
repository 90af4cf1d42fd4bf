// The page window's server connection.
#include "ServerConnection.h"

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
  MULTI_QI query{&IID_ITeletextServer, nullptr, S_OK};
  HRESULT hr;
  if (serverMachine.empty()) {
    hr = CoCreateInstanceEx(CLSID_lumiserver, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &query);
  } else {
    std::wstring name = serverMachine;
    COSERVERINFO info{};
    info.pwszName = name.data();
    hr = CoCreateInstanceEx(kRemoteServerClass, nullptr, CLSCTX_REMOTE_SERVER, &info, 1, &query);
  }
  if (FAILED(hr)) return hr;
  if (FAILED(query.hr)) return query.hr;
  *server = static_cast<ITeletextServer*>(query.pItf);
  return S_OK;
}

}  // namespace

HRESULT CServerConnection::Connect(HWND window, const std::wstring& serverMachine, bool advisePageUpdate) {
  Disconnect();
  const HRESULT hr = CreateServer(serverMachine, m_server.Receive());
  if (FAILED(hr)) return hr;
  m_sink = CPageWindowSink::Create(window);
  if (!m_sink) {
    m_server.Release();
    return E_OUTOFMEMORY;
  }
  m_adviseEnabled = serverMachine.empty() && advisePageUpdate;
  return S_OK;
}

void CServerConnection::Disconnect() {
  if (m_server) {
    UnAdviseServiceData();
    UnAdviseStation();
    UnAdvisePage();
    UnAdviseHeader();
  }
  if (CPageWindowSink* sink = std::exchange(m_sink, nullptr)) {
    sink->Disconnect();
    sink->Release();
  }
  m_server.Release();
  m_adviseEnabled = false;
}

void CServerConnection::AdvisePage(const PageAddress& address) {
  if (!m_adviseEnabled) return;
  UnAdvisePage();
  if (m_server->AdvisePage(address.Channel, address.Magazine, address.Page, address.SubPage, &m_pageCookie,
                           m_sink->Unknown()) != S_OK)
    m_pageCookie = kNoCookie;
}

void CServerConnection::UnAdvisePage() {
  if (m_pageCookie == kNoCookie) return;
  m_server->UnAdvisePage(&m_pageCookie);
  m_pageCookie = kNoCookie;
}

void CServerConnection::AdviseHeader(int16_t channel, uint8_t magazine) {
  if (!m_adviseEnabled) return;
  UnAdviseHeader();
  if (m_server->AdviseHeader(channel, magazine, &m_headerCookie, m_sink->Unknown()) != S_OK)
    m_headerCookie = kNoCookie;
  m_sink->SetHeaderCookie(m_headerCookie);
}

void CServerConnection::UnAdviseHeader() {
  if (m_headerCookie == kNoCookie) return;
  m_sink->SetHeaderCookie(kNoCookie);
  m_server->UnAdviseHeader(&m_headerCookie);
  m_headerCookie = kNoCookie;
}

void CServerConnection::AdviseStation() {
  if (!m_adviseEnabled) return;
  UnAdviseStation();
  if (m_server->AdviseStation(&m_stationCookie, m_sink->Unknown()) != S_OK) m_stationCookie = kNoCookie;
}

void CServerConnection::UnAdviseStation() {
  if (m_stationCookie == kNoCookie) return;
  m_server->UnAdviseStation(&m_stationCookie);
  m_stationCookie = kNoCookie;
}

void CServerConnection::AdviseServiceData(int16_t station) {
  if (!m_adviseEnabled) return;
  UnAdviseServiceData();
  if (m_server->AdviseServiceData(station, kServiceMagazine, kServicePacket, kServiceDesignation,
                                  &m_serviceDataCookie, m_sink->Unknown()) != S_OK)
    m_serviceDataCookie = kNoCookie;
}

void CServerConnection::UnAdviseServiceData() {
  if (m_serviceDataCookie == kNoCookie) return;
  m_server->UnAdviseServiceData(&m_serviceDataCookie);
  m_serviceDataCookie = kNoCookie;
}

}  // namespace ttx::display
