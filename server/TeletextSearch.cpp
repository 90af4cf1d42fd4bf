// Searches: the search thread and the registry of cookies.
#include "TeletextSearch.h"

#include <new>

#include "StationList.h"
#include "Teletext.h"

namespace {
constexpr int kLastSearchedPage = 0xFD;  // 0xFE is never searched, 0xFF never cached
constexpr int kProgressStep = 256;
}  // namespace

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
  const int total = m_engine.Stations().Count() << 11;
  int k = 0;
  for (int magazine = 0; magazine < 8; ++magazine) {
    for (int page = 0; page <= kLastSearchedPage; ++page) {
      if (Stopping()) break;
      SearchPage(channel, static_cast<BYTE>(magazine), static_cast<BYTE>(page));
      if (m_flags.reportProgress && k % kProgressStep == 0) m_sink->MadeProgress(k, total);
      ++k;
    }
  }
  m_sink->Finished();
}

void CTeletextSearch::SearchPage(short channel, BYTE magazine, BYTE page) {
  ttx::TeletextEngine& engine = m_engine.Engine();
  uint8_t count = 0;
  if (engine.GetNumSubPages(channel, magazine, page, count) != ttx::EngineResult::Ok) return;
  ttx::PageRecord record;
  for (int s = 0; s < count; ++s) {
    uint8_t found = static_cast<uint8_t>(s);
    if (engine.GetTeletextPage(channel, magazine, page, found, record, 0) != ttx::EngineResult::Ok) continue;
    // A forward search that wrapped below s has nothing new to offer; going
    // on from there would visit the page forever.
    if (found < s) return;
    s = found;
    if (const std::optional<ttx::SearchHit> hit = m_text.SearchPage(record)) {
      m_sink->FoundPage(channel, magazine, page, static_cast<BYTE>(s), hit->position, hit->length);
    }
  }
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
  DWORD next = m_next;
  while (next == kNoConnection || next == 0 || m_searches.count(next)) ++next;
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
