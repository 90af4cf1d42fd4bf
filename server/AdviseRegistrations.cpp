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
  try {
    *cookie = table.Add(record);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

template <class Record>
HRESULT UnAdviseFrom(CSinkTable<Record>& table, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  if (*cookie != kNoConnection && table.Remove(*cookie)) *cookie = kNoConnection;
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

  std::lock_guard<std::recursive_mutex> guard(m_pageLock);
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
  std::unique_ptr<PageRegistration> released;  // destroyed after the guard
  {
    std::lock_guard<std::recursive_mutex> guard(m_pageLock);
    const auto found = m_pages.find(*cookie);
    if (found == m_pages.end() || !found->second || found->second->ended) return S_OK;
    if (m_pageWalking) {
      // A sink of the walk up the stack unadvises: it may be in a call.
      EndPageRegistration(*found->second);
    } else {
      released = std::move(found->second);
      m_pages.erase(found);
      m_engine.RemovePageSink(released->channel, released->magazine, released->page, released->subPage,
                              released->sink.Get());
    }
  }
  *cookie = kNoConnection;
  return S_OK;
}

void CAdviseRegistrations::DeliverPageEvent(ttx::EngineEvent event, uint32_t wParam) {
  const ttx::PackedPageKey key = ttx::UnpackPageKey(wParam);
  {
    std::lock_guard<std::recursive_mutex> guard(m_pageLock);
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
    // leaves the cache's lists only under this lock, and a registration
    // ended during the walk keeps its record until the walk is over.
    m_pageWalking = true;
    const size_t endedBefore = m_pagesEnded;
    for (ttx::SinkRef ref : m_pageScratch) {
      if (m_pagesEnded != endedBefore && !IsStillListed(event, key, ref)) continue;
      IPageAdvise* sink = static_cast<IPageAdvise*>(ref);
      HRESULT hr = S_OK;
      switch (event) {
        case ttx::EngineEvent::PageChanged: hr = sink->PageChanged(key.subPage); break;
        case ttx::EngineEvent::NumSubPagesChanged: hr = sink->NumSubPagesChanged(); break;
        default: hr = sink->SubPageChanged(); break;
      }
      if (SinkIsGone(hr)) DropPageSink(sink);
    }
    m_pageWalking = false;
  }
  ReleaseOutside(m_pageLock, [this] { return TakeEndedPage(); });
}

// Whether `sink`, copied out for this walk, still has its place in the
// cache's list: a sink earlier in the walk may have ended its registration.
bool CAdviseRegistrations::IsStillListed(ttx::EngineEvent event, const ttx::PackedPageKey& key,
                                         ttx::SinkRef sink) const {
  if (event == ttx::EngineEvent::SubPageChanged) {
    return m_engine.HasSubPageSink(key.station, key.magazine, key.page, key.subPage, sink);
  }
  return m_engine.HasPageSink(key.station, key.magazine, key.page, sink);
}

// Ends every registration of `sink`, a client that has gone.
void CAdviseRegistrations::DropPageSink(IPageAdvise* sink) {
  for (auto& [cookie, record] : m_pages) {
    if (record && !record->ended && record->sink.Get() == sink) EndPageRegistration(*record);
  }
}

// During a walk: out of the cache's lists at once, released after the walk.
void CAdviseRegistrations::EndPageRegistration(PageRegistration& record) {
  m_engine.RemovePageSink(record.channel, record.magazine, record.page, record.subPage, record.sink.Get());
  record.ended = true;
  ++m_pagesEnded;
}

// One ended registration, taken out of m_pages; null when none is left.
std::unique_ptr<CAdviseRegistrations::PageRegistration> CAdviseRegistrations::TakeEndedPage() {
  if (m_pagesEnded == 0) return nullptr;
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
    if (!it->second || !it->second->ended) continue;
    std::unique_ptr<PageRegistration> record = std::move(it->second);
    m_pages.erase(it);
    --m_pagesEnded;
    return record;
  }
  return nullptr;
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
  m_headers.CallEach([&](uint32_t cookie, HeaderRegistration& r) {
    const bool wanted = r.channel == station && (lParam == ttx::kSerialHeader || r.magazine == lParam);
    return wanted ? r.sink->HeaderChanged(cookie) : S_OK;
  });
}

void CAdviseRegistrations::DeliverServiceData(uint32_t wParam) {
  const ttx::PackedServiceDataKey key = ttx::UnpackServiceDataKey(wParam);
  m_serviceData.CallEach([&](uint32_t, ServiceDataRegistration& r) {
    const bool station = r.channel == -1 || r.channel == key.station;
    const bool wanted =
        station && r.magazine == key.magazine && r.packet == key.packet && r.desCode == key.designationCode;
    return wanted ? r.sink->ServiceDataUpdate(key.station, key.magazine, key.packet, key.designationCode) : S_OK;
  });
}

// A special sink hears special pages of whatever station is being received:
// its channel is not compared.
void CAdviseRegistrations::DeliverSpecial(uint32_t wParam, int32_t lParam) {
  const ttx::PackedPageKey key = ttx::UnpackPageKey(wParam);
  const ttx::SpecialPage special = ttx::UnpackSpecial(lParam);
  const DWORD kind = static_cast<DWORD>(special.kind);
  m_specials.CallEach([&](uint32_t, SpecialRegistration& r) -> HRESULT {
    if (!(r.flags & kind)) return S_OK;
    switch (special.kind) {
      case ttx::SpecialKind::Epg:
        return r.sink->EPGPage(key.station, key.magazine, key.page, key.subPage, special.a, special.b);
      case ttx::SpecialKind::Subtitle: return r.sink->SubtitlePage(key.station, key.magazine, key.page, key.subPage);
      case ttx::SpecialKind::Newsflash:
        return r.sink->NewsflashPage(key.station, key.magazine, key.page, key.subPage);
      case ttx::SpecialKind::None: break;
    }
    return S_OK;
  });
}

// ---- Station sinks ----------------------------------------------------------------

bool CAdviseRegistrations::QueryStationChange(short station) {
  bool allow = true;
  m_stations.CallEach([&](uint32_t, StationRegistration& r) {
    if (!allow) return S_OK;
    const HRESULT hr = r.sink->QueryStationChange(station);
    if (hr == S_FALSE) allow = false;
    return hr;
  });
  return allow;
}

void CAdviseRegistrations::StationChanged(short station) {
  m_stations.CallEach([&](uint32_t, StationRegistration& r) { return r.sink->StationChanged(station); });
}

void CAdviseRegistrations::StationReload() {
  m_stations.CallEach([&](uint32_t, StationRegistration& r) { return r.sink->StationReload(); });
}
