// Advise registrations and their delivery.
#include "AdviseRegistrations.h"

#include <new>

namespace {

// Takes `unknown`'s sink interface into `sink`; the QueryInterface result.
template <class Sink>
HRESULT QuerySink(IUnknown* unknown, ComPtr<Sink>& sink) {
  if (!unknown) return E_POINTER;
  return unknown->QueryInterface(__uuidof(Sink), reinterpret_cast<void**>(sink.Receive()));
}

// The Advise pattern of the indexed lists: cookie -1 first, the sink's
// interface, then the first free index.
template <class Record>
HRESULT AdviseTo(CSinkTable<Record>& table, std::unique_ptr<Record> record, IUnknown* unknown, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = kNoConnection;
  if (!record) return E_OUTOFMEMORY;
  const HRESULT hr = QuerySink(unknown, record->sink);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> guard(table.Lock());
  try {
    *cookie = table.Add(std::move(record));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

template <class Record>
HRESULT UnAdviseFrom(CSinkTable<Record>& table, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  if (*cookie == kNoConnection) return S_OK;
  std::unique_ptr<Record> record;
  {
    std::lock_guard<std::mutex> guard(table.Lock());
    record = table.Remove(*cookie);
  }
  // The sink reference goes with the record, outside the lock.
  if (record) *cookie = kNoConnection;
  return S_OK;
}

template <class Record>
std::unique_ptr<Record> NewRecord(Record values) {
  return std::unique_ptr<Record>(new (std::nothrow) Record(std::move(values)));
}

}  // namespace

// ---- Page sinks -------------------------------------------------------------------

HRESULT CAdviseRegistrations::AdvisePage(short channel, BYTE magazine, BYTE page, BYTE subPage, DWORD* cookie,
                                         IUnknown* unknown) {
  if (!cookie) return E_POINTER;
  *cookie = kNoConnection;
  if (channel == -1) return E_UNEXPECTED;
  // The cache has magazines 0-7 only; any other value is refused here.
  if (magazine >= 8 || channel < 0) return E_INVALIDARG;
  auto record = NewRecord(PageRegistration{channel, magazine, page, subPage, {}});
  if (!record) return E_OUTOFMEMORY;

  std::lock_guard<std::mutex> guard(m_pageLock);
  const HRESULT hr = QuerySink(unknown, record->sink);
  if (FAILED(hr)) return hr;
  const DWORD next = NextFreeCookie(m_pages, m_nextPageCookie);
  try {
    m_pages.emplace(next, nullptr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const ttx::EngineResult added = m_engine.AddPageSink(channel, magazine, page, subPage, record->sink.Get());
  if (added != ttx::EngineResult::Ok) {
    m_pages.erase(next);
    return E_OUTOFMEMORY;
  }
  m_pages[next] = std::move(record);
  m_nextPageCookie = next + 1;
  *cookie = next;
  return S_OK;
}

HRESULT CAdviseRegistrations::UnAdvisePage(DWORD* cookie) {
  if (!cookie) return E_POINTER;
  if (*cookie == kNoConnection) return S_OK;
  std::unique_ptr<PageRegistration> record;
  {
    std::lock_guard<std::mutex> guard(m_pageLock);
    const auto found = m_pages.find(*cookie);
    if (found == m_pages.end()) return S_OK;
    record = std::move(found->second);
    m_pages.erase(found);
    m_engine.RemovePageSink(record->channel, record->magazine, record->page, record->subPage,
                            record->sink.Get());
  }
  *cookie = kNoConnection;
  return S_OK;
}

void CAdviseRegistrations::DeliverPageEvent(ttx::EngineEvent event, uint32_t wParam) {
  const ttx::PackedPageKey key = ttx::UnpackPageKey(wParam);
  std::lock_guard<std::mutex> guard(m_pageLock);
  try {
    if (event == ttx::EngineEvent::SubPageChanged) {
      m_engine.CopySubPageSinks(key.station, key.magazine, key.page, key.subPage, m_pageScratch);
    } else {
      m_engine.CopyPageSinks(key.station, key.magazine, key.page, m_pageScratch);
    }
  } catch (const std::bad_alloc&) {
    return;  // the event is lost, as a failed post would be
  }
  // The references stay valid while the page-sink lock is held: a sink
  // leaves the cache's lists only through UnAdvisePage, under this lock.
  for (ttx::SinkRef ref : m_pageScratch) {
    IPageAdvise* sink = static_cast<IPageAdvise*>(ref);
    switch (event) {
      case ttx::EngineEvent::PageChanged: sink->PageChanged(key.subPage); break;
      case ttx::EngineEvent::NumSubPagesChanged: sink->NumSubPagesChanged(); break;
      default: sink->SubPageChanged(); break;
    }
  }
}

// ---- Header, station, service-data and special sinks ------------------------------

HRESULT CAdviseRegistrations::AdviseHeader(short channel, BYTE magazine, DWORD* cookie, IUnknown* unknown) {
  return AdviseTo(m_headers, NewRecord(HeaderRegistration{channel, magazine, {}}), unknown, cookie);
}
HRESULT CAdviseRegistrations::UnAdviseHeader(DWORD* cookie) { return UnAdviseFrom(m_headers, cookie); }

HRESULT CAdviseRegistrations::AdviseStation(DWORD* cookie, IUnknown* unknown) {
  return AdviseTo(m_stations, NewRecord(StationRegistration{}), unknown, cookie);
}
HRESULT CAdviseRegistrations::UnAdviseStation(DWORD* cookie) { return UnAdviseFrom(m_stations, cookie); }

HRESULT CAdviseRegistrations::AdviseServiceData(short channel, BYTE magazine, BYTE packet, BYTE desCode,
                                                DWORD* cookie, IUnknown* unknown) {
  return AdviseTo(m_serviceData, NewRecord(ServiceDataRegistration{channel, magazine, packet, desCode, {}}),
                  unknown, cookie);
}
HRESULT CAdviseRegistrations::UnAdviseServiceData(DWORD* cookie) { return UnAdviseFrom(m_serviceData, cookie); }

HRESULT CAdviseRegistrations::AdviseSpecial(short channel, DWORD flags, DWORD* cookie, IUnknown* unknown) {
  return AdviseTo(m_specials, NewRecord(SpecialRegistration{channel, flags, {}}), unknown, cookie);
}
HRESULT CAdviseRegistrations::UnAdviseSpecial(DWORD* cookie) { return UnAdviseFrom(m_specials, cookie); }

void CAdviseRegistrations::Deliver(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) {
  switch (event) {
    case ttx::EngineEvent::PageChanged:
    case ttx::EngineEvent::SubPageChanged:
    case ttx::EngineEvent::NumSubPagesChanged: DeliverPageEvent(event, wParam); break;
    case ttx::EngineEvent::HeaderChanged: DeliverHeader(wParam, lParam); break;
    case ttx::EngineEvent::ServiceDataChanged: DeliverServiceData(wParam); break;
    case ttx::EngineEvent::SpecialAdvise: DeliverSpecial(wParam, lParam); break;
    case ttx::EngineEvent::AsyncChannelChange: break;  // the tuner's, not a sink's
  }
}

void CAdviseRegistrations::DeliverHeader(uint32_t wParam, int32_t lParam) {
  const short station = ttx::UnpackHeaderStation(wParam);
  std::lock_guard<std::mutex> guard(m_headers.Lock());
  m_headers.ForEach([&](uint32_t cookie, HeaderRegistration& r) {
    if (r.channel == station && (lParam == ttx::kSerialHeader || r.magazine == lParam)) {
      r.sink->HeaderChanged(cookie);
    }
  });
}

void CAdviseRegistrations::DeliverServiceData(uint32_t wParam) {
  const ttx::PackedServiceDataKey key = ttx::UnpackServiceDataKey(wParam);
  std::lock_guard<std::mutex> guard(m_serviceData.Lock());
  m_serviceData.ForEach([&](uint32_t, ServiceDataRegistration& r) {
    const bool station = r.channel == -1 || r.channel == key.station;
    if (station && r.magazine == key.magazine && r.packet == key.packet && r.desCode == key.designationCode) {
      r.sink->ServiceDataUpdate(key.station, key.magazine, key.packet, key.designationCode);
    }
  });
}

// A special sink hears special pages of whatever station is being received:
// its channel is not compared.
void CAdviseRegistrations::DeliverSpecial(uint32_t wParam, int32_t lParam) {
  const ttx::PackedPageKey key = ttx::UnpackPageKey(wParam);
  const ttx::SpecialPage special = ttx::UnpackSpecial(lParam);
  const DWORD kind = static_cast<DWORD>(special.kind);
  std::lock_guard<std::mutex> guard(m_specials.Lock());
  m_specials.ForEach([&](uint32_t, SpecialRegistration& r) {
    if (!(r.flags & kind)) return;
    switch (special.kind) {
      case ttx::SpecialKind::Epg:
        r.sink->EPGPage(key.station, key.magazine, key.page, key.subPage, special.a, special.b);
        break;
      case ttx::SpecialKind::Subtitle: r.sink->SubtitlePage(key.station, key.magazine, key.page, key.subPage); break;
      case ttx::SpecialKind::Newsflash:
        r.sink->NewsflashPage(key.station, key.magazine, key.page, key.subPage);
        break;
      case ttx::SpecialKind::None: break;
    }
  });
}

// ---- Station sinks ----------------------------------------------------------------

bool CAdviseRegistrations::QueryStationChange(short station) {
  std::lock_guard<std::mutex> guard(m_stations.Lock());
  bool allow = true;
  m_stations.ForEach([&](uint32_t, StationRegistration& r) {
    if (allow && r.sink->QueryStationChange(station) == S_FALSE) allow = false;
  });
  return allow;
}

void CAdviseRegistrations::StationChanged(short station) {
  std::lock_guard<std::mutex> guard(m_stations.Lock());
  m_stations.ForEach([&](uint32_t, StationRegistration& r) { r.sink->StationChanged(station); });
}

void CAdviseRegistrations::StationReload() {
  std::lock_guard<std::mutex> guard(m_stations.Lock());
  m_stations.ForEach([&](uint32_t, StationRegistration& r) { r.sink->StationReload(); });
}
