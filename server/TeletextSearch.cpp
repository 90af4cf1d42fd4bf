// Searches: the search thread and the registry of cookies.
#include "TeletextSearch.h"

#include <new>
#include <utility>

#include "EngineThreadScope.h"
#include "Teletext.h"
#include "TextConversion.h"

CTeletextSearch::CTeletextSearch(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase)
    : m_engine(engine), m_flags(flags), m_text(ttx::Narrow(phrase), flags),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// The thread, when there was one, has dropped its reference: it touches
// nothing of the object any more.
CTeletextSearch::~CTeletextSearch() {
  m_sink.Release();
  if (m_stop) CloseHandle(m_stop);
}

void CTeletextSearch::Release() {
  if (m_refs.Decrement() == 0) delete this;
}

HRESULT CTeletextSearch::Create(CTeletext& engine, const ttx::SearchFlags& flags, BSTR phrase, IUnknown* unknown,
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
  return S_OK;
}

HRESULT CTeletextSearch::StartThread(HANDLE* thread) {
  *thread = nullptr;
  if (!m_stop) return E_UNEXPECTED;
  AddRef();  // the thread's reference
  *thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
  if (!*thread) {
    Release();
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
  CEngineThreadScope searchThread;  // the sink MAY let go of the last server object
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

HRESULT CSearchRegistry::Start(CTeletext& engine, BSTR phrase, const ttx::SearchFlags& flags, DWORD* cookie,
                               IUnknown* unknown) {
  if (!cookie) return E_POINTER;
  *cookie = kNoConnection;
  CTeletextSearch* search = nullptr;
  HRESULT hr = CTeletextSearch::Create(engine, flags, phrase, unknown, &search);
  if (FAILED(hr)) return hr;

  // The cookie is taken before the thread starts, so that a search that
  // runs is always in the table for the engine's end to wait for.
  DWORD taken = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    ForgetEndedSearches();
    taken = NextFreeCookie(m_entries, m_next);
    try {
      m_entries.emplace(taken, Entry{});
    } catch (const std::bad_alloc&) {
      search->Release();
      return E_OUTOFMEMORY;
    }
    m_next = taken + 1;
  }
  HANDLE thread = nullptr;
  hr = search->StartThread(&thread);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    Entry& entry = m_entries.find(taken)->second;  // End leaves an entry without a search alone
    entry.search = search;
    entry.thread = thread;
  }
  // Also when the thread could not start: EndTeletextSearch frees the search.
  *cookie = taken;
  return hr;
}

void CSearchRegistry::End(DWORD cookie) {
  CTeletextSearch* search = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_entries.find(cookie);
    if (found == m_entries.end() || !found->second.search) return;
    search = std::exchange(found->second.search, nullptr);
    if (!found->second.thread) m_entries.erase(found);
  }
  search->Stop();
  search->Release();  // the thread, while it runs, holds its own reference
}

void CSearchRegistry::EndAll() {
  std::map<DWORD, Entry> entries;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    entries.swap(m_entries);
  }
  for (auto& [cookie, entry] : entries) {
    if (entry.search) entry.search->Stop();
  }
  for (auto& [cookie, entry] : entries) {
    if (!entry.thread) continue;
    WaitForSingleObject(entry.thread, INFINITE);
    CloseHandle(entry.thread);
  }
  for (auto& [cookie, entry] : entries) {
    if (entry.search) entry.search->Release();
  }
}

void CSearchRegistry::ForgetEndedSearches() {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    const Entry& entry = it->second;
    if (entry.search || !entry.thread || WaitForSingleObject(entry.thread, 0) != WAIT_OBJECT_0) {
      ++it;
      continue;
    }
    CloseHandle(entry.thread);
    it = m_entries.erase(it);
  }
}
