// One running search of StartTeletextSearch: its words and flags, the
// client's ISearchAdvise, a stop event and its own thread, which reads every
// cached page of the station being received through the retrieval calls and
// reports progress, hits and the end.
//
// Lifetime: two references, the client's (given back by EndTeletextSearch)
// and the thread's (dropped when it has called Finished).  The last one
// destroys the object, which then stops and joins the thread unless it runs
// on that thread itself.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>

#include "CacheSearch.h"
#include "ComPtr.h"
#include "SearchText.h"
#include "lumiserver.h"

class CTeletext;

class CTeletextSearch final : private ttx::ISearchListener {
 public:
  // Starts a search; the object comes back with the client's reference.
  // E_UNEXPECTED (object still returned, for EndTeletextSearch to free) when
  // the thread cannot start.
  static HRESULT Start(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase, IUnknown* unknown,
                       CTeletextSearch** search);

  void AddRef() { ++m_refs; }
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

  std::atomic<ULONG> m_refs{1};
  CTeletext& m_engine;  // one counted reference
  ttx::SearchFlags m_flags;
  ttx::CSearchText m_text;
  ComPtr<ISearchAdvise> m_sink;
  int m_progressTotal = 0;
  HANDLE m_stop;
  HANDLE m_hThread = nullptr;
  DWORD m_threadId = 0;
};

// The searches a client may still end, by cookie.  Cookies are opaque
// numbers; one that names no live search (stale, foreign, -1, 0) is ignored.
class CSearchRegistry {
 public:
  ~CSearchRegistry();
  HRESULT Start(CTeletext& engine, BSTR phrase, const ttx::SearchFlags& flags, DWORD* cookie, IUnknown* unknown);
  void End(DWORD cookie);

 private:
  std::mutex m_lock;
  std::map<DWORD, CTeletextSearch*> m_searches;  // each holds the client's reference
  DWORD m_next = 1;
};
