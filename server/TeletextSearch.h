// One running search of StartTeletextSearch: its words and flags, the
// client's ISearchAdvise, a stop event and its own thread, which reads every
// cached page of the station being received through the retrieval calls and
// reports progress, hits and the end.
//
// Lifetime: two references, the client's (given back by EndTeletextSearch,
// or by the engine's end) and the thread's (dropped when it has called
// Finished).  A search holds no reference on the engine: the engine's end
// stops every search and waits for its thread (CSearchRegistry::EndAll), so
// a search that its client never ended does not keep the engine alive.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>

#include "CacheSearch.h"
#include "ComPtr.h"
#include "ReferenceCount.h"
#include "SearchText.h"
#include "lumiserver.h"

class CTeletext;

class CTeletextSearch final : private ttx::ISearchListener {
 public:
  // A search for `phrase`, reporting to the ISearchAdvise of `unknown`, not
  // yet running; it comes back with the client's reference.  The
  // QueryInterface failure when `unknown` has no ISearchAdvise.  The
  // QueryInterface MAY be a call into the client's process: callers MUST NOT
  // hold a lock that other clients need.
  static HRESULT Create(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase, IUnknown* unknown,
                        CTeletextSearch** search);

  // Starts the search thread, which takes a reference of its own; the
  // thread's handle for the caller to wait on and close.  E_UNEXPECTED, the
  // handle null, when it cannot start.
  HRESULT StartThread(HANDLE* thread);

  void AddRef() { m_refs.Increment(); }
  void Release();
  // Asks the thread to stop at its next page test; it still calls Finished.
  void Stop() { SetEvent(m_stop); }

 private:
  CTeletextSearch(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase);
  ~CTeletextSearch();

  static DWORD WINAPI ThreadProc(void* self);
  void Run();

  // ISearchListener, on the search thread: progress and hits go to the sink.
  void Progress(int pagesVisited) override;
  void Hit(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage, const ttx::SearchHit& hit) override;
  bool Stopping() override { return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }

  ttx::com::CReferenceCount m_refs;
  CTeletext& m_engine;  // outlives the search thread (see above)
  ttx::SearchFlags m_flags;
  ttx::CSearchText m_text;
  ComPtr<ISearchAdvise> m_sink;
  int m_progressTotal = 0;
  HANDLE m_stop;
};

// The engine's searches: those a client may still end, by cookie, and the
// threads of every search started, ended or not, until they are known to
// have ended.  Cookies are opaque numbers; one that names no search the
// client may still end (stale, foreign, -1, 0) is ignored.  The lock guards
// the table only: a client's QueryInterface and the start of a thread run
// without it, so that no client waits for another.
class CSearchRegistry {
 public:
  CSearchRegistry() = default;
  CSearchRegistry(const CSearchRegistry&) = delete;
  CSearchRegistry& operator=(const CSearchRegistry&) = delete;

  HRESULT Start(CTeletext& engine, BSTR phrase, const ttx::SearchFlags& flags, DWORD* cookie, IUnknown* unknown);
  void End(DWORD cookie);
  // The engine's end: stops every search, waits for every search thread and
  // drops the references that clients never gave back.  The owner MUST call
  // it before anything a search reads goes, and never on a search thread;
  // no Start may run meanwhile.
  void EndAll();

 private:
  struct Entry {
    CTeletextSearch* search = nullptr;  // the client's reference; null once ended (or while starting)
    HANDLE thread = nullptr;            // the search thread; null while starting or when it could not start
  };
  // Forgets the entries of searches ended by their clients whose threads
  // have ended.  m_lock held.
  void ForgetEndedSearches();

  std::mutex m_lock;
  std::map<DWORD, Entry> m_entries;
  DWORD m_next = 1;
};
