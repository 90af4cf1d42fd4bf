// CTeletext: the server's engine as a COM object, one per process, shared by
// every server object.
//
// It is the packet source's consumer (IWorldStandardTeletextNotify) and the
// tuner's (ITvTunerNotify); it owns the portable engine with its assembly and
// cache locks, the advise registrations, the station list, the dump
// recorder, and the notification thread that makes every page, header,
// service-data and special callback.  Free-threaded: its methods run on the
// packet source's thread, the tuner's thread and client threads.
//
// Lifetime: the references of the server objects (and of Acquire's other
// callers) keep it alive; the source and the tuner are handed a separate
// notify object (EngineNotify.h) whose references do not, nor do its
// searches, so the engine ends with its last server object even while
// caching runs and searches were never ended.  The end stops and waits for
// the searches, the source, the notification thread and the tuner; when the
// last reference goes on one of those threads (a client letting go from
// within a callback) the end runs on a thread of its own instead
// (EngineThreadScope.h).  A new engine is made only once the previous one
// has ended, so that two never share the dump file.  While it lives it
// holds one lock on the module.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "AdviseRegistrations.h"
#include "ComModule.h"
#include "ComPtr.h"
#include "DumpRecorder.h"
#include "EngineNotify.h"
#include "EngineSettings.h"
#include "NotificationThread.h"
#include "ReferenceCount.h"
#include "StationList.h"
#include "TeletextEngine.h"
#include "TeletextSearch.h"
#include "TvTuner.h"
#include "lumivbi.h"

class CTeletext final : private INotificationHandler {
 public:
  // The process's engine with a new reference for the caller, created when
  // there is none: configured from the registry (EngineSettings.h), recording
  // into the dump file when asked to, with its notification thread running.
  // A dying engine is never revived: while one ends, the call waits for its
  // end, except on a thread that the end waits for, where it fails with
  // CO_E_SERVER_STOPPING.  Fails when the notification thread cannot start.
  static HRESULT Acquire(CTeletext** engine);

  // A new reference unless the count has already reached zero (the engine is
  // being destroyed and must not be revived).
  bool AddRefIfAlive() { return m_refs.IncrementIfAlive(); }

  // Reference counting as for a COM object; the engine's COM face towards
  // the source and the tuner is CEngineNotify.  The last Release ends the
  // engine before it returns, unless it is called on a thread that the end
  // waits for.
  ULONG AddRef() noexcept { return m_refs.Increment(); }
  ULONG Release() noexcept;

  // What CEngineNotify forwards: IWorldStandardTeletextNotify (always S_OK)
  // and ITvTunerNotify.
  HRESULT TeletextData(short Rows, BYTE (*pFrame)[42], WstStatus Status) noexcept;
  HRESULT StationListChanged() noexcept;
  HRESULT QueryStationChange(LONG Reserved, short Station, BOOL* pfAllow) noexcept;
  HRESULT StationChanging(LONG Reserved1, LONG Reserved2) noexcept;
  HRESULT StationChanged(LONG Reserved, short Station) noexcept;

  // Caching on a packet source and a tuner.  StartCache stops a running
  // cache first; StopCache keeps the cache, names and registrations.  The
  // caller issues both from one controlling thread.
  HRESULT StartCache(IUnknown* source, IUnknown* tuner);
  void StopCache();

  ttx::TeletextEngine& Engine() { return m_engine; }
  CAdviseRegistrations& Registrations() { return m_registrations; }
  const CStationList& Stations() const { return m_stations; }
  CSearchRegistry& Searches() { return m_searches; }

 private:
  CTeletext();
  ~CTeletext();

  // Creation steps after construction; a failure leaves the object to be
  // deleted.
  HRESULT Initialize(const EngineSettings& settings);

  // The end, once the count has reached zero: here, or on a thread of its
  // own when this thread is one that the end waits for.
  void End();
  // Deletes `engine` and lets a waiting Acquire make the next one.
  static void Destroy(CTeletext* engine);
  static DWORD WINAPI EndThreadProc(void* engine);

  // INotificationHandler, on the notification thread.
  void HandleEvent(ttx::EngineEvent event, uint32_t wParam, int32_t lParam) override;

  // Re-reads count, names and current station from the tuner; false when no
  // tuner is attached.
  bool RefreshStations();
  ComPtr<ITvTuner> Tuner();
  ComPtr<IWorldStandardTeletext> Source();

  ttx::com::CModuleLock m_moduleLock;  // first: released last
  ttx::com::CReferenceCount m_refs;
  CNotificationThread m_notifications{*this};
  ttx::TeletextEngine m_engine;
  CAdviseRegistrations m_registrations{m_engine};
  CStationList m_stations;
  CSearchRegistry m_searches;

  // Set up by Initialize, torn down by the destructor.
  CEngineNotify* m_notify = nullptr;         // one counted reference
  std::unique_ptr<CDumpRecorder> m_recorder;  // null while not recording

  std::mutex m_attachLock;  // guards the three below
  ComPtr<IWorldStandardTeletext> m_source;
  ComPtr<ITvTuner> m_tuner;
  DWORD m_tunerCookie = 0;
};
