// Searches: the search thread and the registry of cookies.
#include "TeletextSearch.h"

#include <new>

#include "StationList.h"
#include "Teletext.h"

CTeletextSearch::CTeletextSearch(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase)
    : m_engine(engine), m_flags(flags), m_text(ToCodePage(phrase), flags),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_engine.AddRef();
}

CTeletextSearch::~CTeletextSearch() {
  if (m_stop) SetEvent(m_stop);
  if (m_hThread) {
    if (GetCurrentThreadId() != m_threadId) WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  m_sink.Release();
  if (m_stop) CloseHandle(m_stop);
  m_engine.Release();
}

void CTeletextSearch::Release() {
  if (--m_refs == 0) delete this;
}

HRESULT CTeletextSearch::Start(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase, IUnknown* unknown,
                               CTeletextSearch** search) {
  *search = nullptr;
  if (!unknown) return E_POINTER;
  CTeletextSearch* created = nullptr;
  try {
    created = new CTeletextSearch(engine, flags, phrase);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = unknown->QueryInterface(IID_ISearchAdvise, reinterpret_cast<void**>(created->m_sink.Receive()));
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *search = created;
  if (!created->m_stop) return E_UNEXPECTED;
  created->AddRef();  // the thread's reference
  created->m_hThread = CreateThread(nullptr, 0, ThreadProc, created, 0, &created->m_threadId);
  if (!created->m_hThread) {
    created->Release();
    return E_UNEXPECTED;
  }
  return S_OK;
}

DWORD WINAPI CTeletextSearch::ThreadProc(void* self) {
  CTeletextSearch* search = static_cast<CTeletextSearch*>(self);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  search->Run();
  search->Release();  // MAY destroy the object, here on its own thread
  CoUninitialize();
  return 0;
}

void CTeletextSearch::Run() {
  if (!m_flags.reportProgress) m_sink->ProgressInfoUnavailable();
  const short channel = m_engine.Engine().CurrentStation();
  m_progressTotal = m_engine.Stations().Count() << 11;
  ttx::SearchCache(m_engine.Engine(), channel, m_text, *this);
  m_sink->Finished();
}

void CTeletextSearch::Progress(int pagesVisited) {
  if (m_flags.reportProgress) m_sink->MadeProgress(pagesVisited, m_progressTotal);
}

void CTeletextSearch::Hit(int16_t channel, uint8_t magazine, uint8_t page, uint8_t subPage, const ttx::SearchHit& hit) {
  m_sink->FoundPage(channel, magazine, page, subPage, hit.position, hit.length);
}

// ---- Registry ---------------------------------------------------------------------

CSearchRegistry::~CSearchRegistry() {
  for (auto& [cookie, search] : m_searches) {
    search->Stop();
    search->Release();
  }
}

HRESULT CSearchRegistry::Start(CTeletext& engine, BSTR phrase, const ttx::SearchFlags& flags, DWORD* cookie,
                               IUnknown* unknown) {
  if (!cookie) return E_POINTER;
  *cookie = kNoConnection;
  std::lock_guard<std::mutex> guard(m_lock);
  const DWORD next = NextFreeCookie(m_searches, m_next);
  try {
    m_searches.emplace(next, nullptr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  CTeletextSearch* search = nullptr;
  const HRESULT hr = CTeletextSearch::Start(engine, flags, phrase, unknown, &search);
  if (!search) {
    m_searches.erase(next);
    return hr;
  }
  m_searches[next] = search;
  m_next = next + 1;
  *cookie = next;
  return hr;
}

void CSearchRegistry::End(DWORD cookie) {
  CTeletextSearch* search = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_searches.find(cookie);
    if (found == m_searches.end()) return;
    search = found->second;
    m_searches.erase(found);
  }
  search->Stop();
  search->Release();  // outside the lock: MAY wait for the thread
}
