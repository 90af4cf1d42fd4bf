// The server's advise registrations: page, header, station, service-data and
// special sinks, each list under its own lock, and the delivery of engine
// events to them on the notification thread.
//
// Every Advise writes the "no connection" cookie 0xFFFFFFFF first, so a
// failed call leaves it behind; each registration owns one reference to its
// sink, taken by QueryInterface and released by its UnAdvise (or when the
// registrations end with the engine).  Cookies that name no live
// registration are ignored.  Header, station, service-data and special
// cookies are list indexes (a freed index is reused, SinkTable.h); page
// cookies are opaque numbers, since a page registration also lives in the
// cache's sink lists.
//
// Lock order: the page-sink lock comes before the engine's locks; the
// notification thread holds one list's lock while it calls that list's
// sinks and never an engine lock, so a sink may call back into the server.
// The list locks are re-entrant: a sink MAY unadvise itself or others,
// advise, or clear a cache from inside its callback on the calling thread.
// A registration ended during a walk is not called later in it and is
// released after the walk, outside the lock; once an UnAdvise has returned
// on another thread, its sink is not called again.  Known limits of holding
// a list's lock through its calls: a sink whose calls into the server arrive
// on another thread (a client in another apartment) waits for the walk that
// is calling it, so it MUST NOT advise or unadvise on that list from inside
// its callback; and sinks of two threads that cross over (a station sink on
// the tuner's thread advising a page sink while a page sink on the
// notification thread unadvises a station sink) wait for each other for
// good.  Calling sinks outside the lock would lift the second, at the price
// of UnAdvise waiting for any call of its sink in progress on another thread.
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
    bool ended = false;  // unadvised or dropped during a walk: released after it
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
  bool IsStillListed(ttx::EngineEvent event, const ttx::PackedPageKey& key, ttx::SinkRef sink) const;
  void DropPageSink(IPageAdvise* sink);
  void EndPageRegistration(PageRegistration& record);
  std::unique_ptr<PageRegistration> TakeEndedPage();
  void DeliverHeader(uint32_t wParam, int32_t lParam);
  void DeliverServiceData(uint32_t wParam);
  void DeliverSpecial(uint32_t wParam, int32_t lParam);

  ttx::TeletextEngine& m_engine;

  std::recursive_mutex m_pageLock;
  std::map<DWORD, std::unique_ptr<PageRegistration>> m_pages;
  DWORD m_nextPageCookie = 1;
  // The notification thread's walk, under m_pageLock; page walks never nest.
  std::vector<ttx::SinkRef> m_pageScratch;
  bool m_pageWalking = false;
  size_t m_pagesEnded = 0;  // records in m_pages marked ended, not yet released

  CSinkTable<HeaderRegistration> m_headers;
  CSinkTable<StationRegistration> m_stations;
  CSinkTable<ServiceDataRegistration> m_serviceData;
  CSinkTable<SpecialRegistration> m_specials;
};
