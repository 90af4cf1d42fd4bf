// The server's advise registrations: page, header, station, service-data and
// special sinks, each list under its own lock, and the delivery of engine
// events to them on the notification thread.
//
// Every Advise writes the "no connection" cookie 0xFFFFFFFF first, so a
// failed call leaves it behind; each registration owns one reference to its
// sink, taken by QueryInterface and released by its UnAdvise (or when the
// registrations end with the engine).  Cookies that name no live
// registration are ignored.  Header, station, service-data and special
// cookies are list indexes (a freed index is reused); page cookies are
// opaque numbers, since a page registration also lives in the cache's sink
// lists.
//
// Lock order: the page-sink lock comes before the engine's locks; the
// notification thread holds one list's lock while it calls that list's
// sinks and never an engine lock, so a sink may call back into the server.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ComPtr.h"
#include "SinkTable.h"
#include "TeletextEngine.h"
#include "lumiserver.h"

inline constexpr DWORD kNoConnection = 0xFFFFFFFF;

// The opaque cookie for a new registration in `inUse` (a map keyed by
// cookie): the first free value from `next` on, never 0 and never
// kNoConnection.
template <class CookieMap>
DWORD NextFreeCookie(const CookieMap& inUse, DWORD next) {
  while (next == kNoConnection || next == 0 || inUse.count(next)) ++next;
  return next;
}

class CAdviseRegistrations {
 public:
  explicit CAdviseRegistrations(ttx::TeletextEngine& engine) : m_engine(engine) {}
  CAdviseRegistrations(const CAdviseRegistrations&) = delete;
  CAdviseRegistrations& operator=(const CAdviseRegistrations&) = delete;

  HRESULT AdvisePage(short channel, BYTE magazine, BYTE page, BYTE subPage, DWORD* cookie, IUnknown* unknown);
  HRESULT UnAdvisePage(DWORD* cookie);
  HRESULT AdviseHeader(short channel, BYTE magazine, DWORD* cookie, IUnknown* unknown);
  HRESULT UnAdviseHeader(DWORD* cookie);
  HRESULT AdviseStation(DWORD* cookie, IUnknown* unknown);
  HRESULT UnAdviseStation(DWORD* cookie);
  HRESULT AdviseServiceData(short channel, BYTE magazine, BYTE packet, BYTE desCode, DWORD* cookie,
                            IUnknown* unknown);
  HRESULT UnAdviseServiceData(DWORD* cookie);
  HRESULT AdviseSpecial(short channel, DWORD flags, DWORD* cookie, IUnknown* unknown);
  HRESULT UnAdviseSpecial(DWORD* cookie);

  // Notification thread: page, header, service-data and special events.
  // Here and in the station calls, a registration whose sink answers that it
  // is gone for good (SinkIsGone: its client died) is dropped, so a dead
  // client costs no further calls.
  void Deliver(ttx::EngineEvent event, uint32_t wParam, int32_t lParam);

  // Station sinks, called on the thread that causes the change.
  // QueryStationChange asks in list order and stops at the first S_FALSE.
  bool QueryStationChange(short station);
  void StationChanged(short station);
  void StationReload();

 private:
  struct PageRegistration {
    short channel;
    BYTE magazine, page, subPage;
    ComPtr<IPageAdvise> sink;
  };
  struct HeaderRegistration {
    short channel;
    BYTE magazine;
    ComPtr<IHeaderAdvise> sink;
  };
  struct StationRegistration {
    ComPtr<IStationAdvise> sink;
  };
  struct ServiceDataRegistration {
    short channel;
    BYTE magazine, packet, desCode;
    ComPtr<IServiceDataAdvise> sink;
  };
  struct SpecialRegistration {
    short channel;
    DWORD flags;
    ComPtr<ISpecialAdvise> sink;
  };

  void DeliverPageEvent(ttx::EngineEvent event, uint32_t wParam);
  void DropPageSink(IPageAdvise* sink, std::vector<std::unique_ptr<PageRegistration>>& dropped);
  void DeliverHeader(uint32_t wParam, int32_t lParam);
  void DeliverServiceData(uint32_t wParam);
  void DeliverSpecial(uint32_t wParam, int32_t lParam);

  ttx::TeletextEngine& m_engine;

  std::mutex m_pageLock;
  std::map<DWORD, std::unique_ptr<PageRegistration>> m_pages;
  DWORD m_nextPageCookie = 1;
  std::vector<ttx::SinkRef> m_pageScratch;  // notification thread, under m_pageLock

  CSinkTable<HeaderRegistration> m_headers;
  CSinkTable<StationRegistration> m_stations;
  CSinkTable<ServiceDataRegistration> m_serviceData;
  CSinkTable<SpecialRegistration> m_specials;
};
