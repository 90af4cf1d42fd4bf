// CTeletextServer: ITeletextServer over the shared engine.
#include "TeletextServer.h"

#include <cstring>
#include <new>
#include <string>

#include "SurrogateRegistration.h"

namespace {

// GetTeletextPage fills the client's TELETEXT_PAGE through a reinterpret_cast to the engine's
// PageRecord, so these checks stop the build unless both structures have the same size and field
// offsets.
static_assert(sizeof(TELETEXT_PAGE) == sizeof(ttx::PageRecord), "one page layout on both sides");
static_assert(offsetof(TELETEXT_PAGE, Display) == offsetof(ttx::PageRecord, Display));
static_assert(offsetof(TELETEXT_PAGE, Data1) == offsetof(ttx::PageRecord, Data1));
static_assert(offsetof(TELETEXT_PAGE, FastText) == offsetof(ttx::PageRecord, FastText));
static_assert(offsetof(TELETEXT_PAGE, Data2) == offsetof(ttx::PageRecord, Data2));
static_assert(offsetof(TELETEXT_PAGE, Data3) == offsetof(ttx::PageRecord, Data3));

// The one place where engine results become HRESULTs.
HRESULT ToHResult(ttx::EngineResult result) {
  // NotFound becomes S_FALSE, a success code, so a caller testing FAILED does not treat a missing
  // page as an error; BadArgument becomes E_UNEXPECTED except where a caller maps it itself.
  switch (result) {
    case ttx::EngineResult::Ok: return S_OK;
    case ttx::EngineResult::NotFound: return S_FALSE;
    case ttx::EngineResult::BadArgument: return E_UNEXPECTED;
    case ttx::EngineResult::OutOfMemory: return E_OUTOFMEMORY;
  }
  // Reached only for a value outside the listed cases, since each listed case returns.
  return E_FAIL;
}

}  // namespace

// The shared engine is acquired before the object exists; the new object takes over that
// reference, and its destructor gives it back.
HRESULT CTeletextServer::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An aggregated object may only be asked for IUnknown, so any other interface with an outer
  // object fails before the engine is acquired.
  if (outer && riid != IID_IUnknown) return E_NOINTERFACE;  // as the class factory answers
  CTeletext* engine = nullptr;
  const HRESULT hr = CTeletext::Acquire(&engine);
  if (FAILED(hr)) return hr;
  CTeletextServer* created = new (std::nothrow) CTeletextServer(engine, outer);
  if (!created) {
    // No object took the engine's reference, so it is released here; with no other holder this may
    // end the engine.
    engine->Release();
    return E_OUTOFMEMORY;
  }
  return created->QueryInner(riid, ppv);
}

HRESULT CTeletextServer::Create(ITeletextServer** server) {
  return CreateInstance(nullptr, IID_ITeletextServer, reinterpret_cast<void**>(server));
}

CTeletextServer::CTeletextServer(CTeletext* engine, IUnknown* outer)
    : CAggregatableObject(outer), m_engine(engine) {
  // s_live counts the server objects alive; the destructor lowers it again after releasing the
  // engine.
  ++s_live;
}

CTeletextServer::~CTeletextServer() {
  // If this is the last reference, the engine's end runs inside this call, or on a thread of its
  // own when this thread is one the end waits for.
  m_engine->Release();
  --s_live;
}

// ---- Retrieval -----------------------------------------------------------------

STDMETHODIMP CTeletextServer::GetTeletextPage(short Channel, BYTE Magazine, BYTE Page, BYTE* SubPage,
                                              TELETEXT_PAGE* p, LONG fRevBias) noexcept {
  if (!SubPage || !p) return E_POINTER;
  // SubPage is passed to the engine by reference, and the client's page is written in place as a
  // PageRecord.
  return ToHResult(m_engine->Engine().GetTeletextPage(Channel, Magazine, Page, *SubPage,
                                                      *reinterpret_cast<ttx::PageRecord*>(p), fRevBias));
}

STDMETHODIMP CTeletextServer::GetNumSubPages(short Channel, BYTE Magazine, BYTE Page, BYTE* pSubPages) noexcept {
  if (!pSubPages) return E_POINTER;
  return ToHResult(m_engine->Engine().GetNumSubPages(Channel, Magazine, Page, *pSubPages));
}

// The row belongs to the station being received, so Channel is not used.
// Magazines 8 and above have no header row and are refused.
STDMETHODIMP CTeletextServer::GetHeaderRow(short /*Channel*/, BYTE Magazine, BYTE Row[42]) noexcept {
  if (!Row) return E_POINTER;
  const ttx::EngineResult result = m_engine->Engine().GetHeaderRow(Magazine, Row);
  // Only here does BadArgument, a magazine of 8 or above, become E_INVALIDARG; every other result
  // goes through ToHResult.
  return result == ttx::EngineResult::BadArgument ? E_INVALIDARG : ToHResult(result);
}

STDMETHODIMP CTeletextServer::ClearCache(short Channel) noexcept {
  // Returns S_OK for any channel; the engine reports nothing back.
  m_engine->Engine().ClearCache(Channel);
  return S_OK;
}

STDMETHODIMP CTeletextServer::GetServiceData(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode,
                                             BYTE Row[42]) noexcept {
  if (!Row) return E_POINTER;
  return ToHResult(m_engine->Engine().GetServiceData(Channel, Magazine, Packet, DesCode, Row));
}

// ---- Stations ------------------------------------------------------------------

STDMETHODIMP CTeletextServer::GetStation(short* pStation) noexcept {
  if (!pStation) return E_POINTER;
  *pStation = m_engine->Engine().CurrentStation();
  return S_OK;
}

STDMETHODIMP CTeletextServer::SetStation(short Station) noexcept {
  // Only the engine is called here, not the tuner, so S_OK does not mean the station has changed
  // yet.
  m_engine->Engine().RequestStation(Station);
  return S_OK;
}

STDMETHODIMP CTeletextServer::GetNumStations(short* pNumStations) noexcept {
  if (!pNumStations) return E_POINTER;
  *pNumStations = m_engine->Stations().Count();
  return S_OK;
}

STDMETHODIMP CTeletextServer::GetStationName(short Station, BSTR* p) noexcept {
  if (!p) return E_POINTER;
  *p = m_engine->Stations().Name(Station);
  // An unknown station gives an empty BSTR and S_OK, and -1 reads station 0's name; only a failed
  // allocation becomes E_OUTOFMEMORY.
  return *p ? S_OK : E_OUTOFMEMORY;
}

// ---- Registrations ---------------------------------------------------------------

STDMETHODIMP CTeletextServer::AdvisePage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage,
                                         DWORD* pdwConnection, IUnknown* pUnk) noexcept {
  // The advise and unadvise calls are forwarded unchanged to the registrations owned by the one
  // engine that every server object in the process shares.
  return m_engine->Registrations().AdvisePage(Channel, Magazine, Page, SubPage, pdwConnection, pUnk);
}
STDMETHODIMP CTeletextServer::UnAdvisePage(DWORD* pdwConnection) noexcept {
  return m_engine->Registrations().UnAdvisePage(pdwConnection);
}
STDMETHODIMP CTeletextServer::AdviseHeader(short Channel, BYTE Magazine, DWORD* pdwConnection,
                                           IUnknown* pUnk) noexcept {
  return m_engine->Registrations().AdviseHeader(Channel, Magazine, pdwConnection, pUnk);
}
STDMETHODIMP CTeletextServer::UnAdviseHeader(DWORD* pdwConnection) noexcept {
  return m_engine->Registrations().UnAdviseHeader(pdwConnection);
}
STDMETHODIMP CTeletextServer::AdviseStation(DWORD* pdwConnection, IUnknown* pUnk) noexcept {
  return m_engine->Registrations().AdviseStation(pdwConnection, pUnk);
}
STDMETHODIMP CTeletextServer::UnAdviseStation(DWORD* pdwConnection) noexcept {
  return m_engine->Registrations().UnAdviseStation(pdwConnection);
}
STDMETHODIMP CTeletextServer::AdviseServiceData(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode,
                                                DWORD* pdwConnection, IUnknown* pUnk) noexcept {
  return m_engine->Registrations().AdviseServiceData(Channel, Magazine, Packet, DesCode, pdwConnection, pUnk);
}
STDMETHODIMP CTeletextServer::UnAdviseServiceData(DWORD* pdwConnection) noexcept {
  return m_engine->Registrations().UnAdviseServiceData(pdwConnection);
}
STDMETHODIMP CTeletextServer::AdviseSpecial(short Channel, _SpecialAdvise Flags, DWORD* pdwConnection,
                                            IUnknown* pUnk) noexcept {
  // The flags are passed to the registrations as a plain DWORD.
  return m_engine->Registrations().AdviseSpecial(Channel, static_cast<DWORD>(Flags), pdwConnection, pUnk);
}
STDMETHODIMP CTeletextServer::UnAdviseSpecial(DWORD* pdwConnection) noexcept {
  return m_engine->Registrations().UnAdviseSpecial(pdwConnection);
}

// ---- Caching ----------------------------------------------------------------------

STDMETHODIMP CTeletextServer::StartCache(IUnknown* pWorldStandardTeletext, IUnknown* pTvTuner) noexcept {
  // The engine is shared, so a cache started here replaces one started through any other server
  // object.
  return m_engine->StartCache(pWorldStandardTeletext, pTvTuner);
}

STDMETHODIMP CTeletextServer::StopCache() noexcept {
  // Always S_OK: the engine saves the cache, then unadvises the source and the tuner.
  m_engine->StopCache();
  return S_OK;
}

// ---- Search -----------------------------------------------------------------------

STDMETHODIMP CTeletextServer::StartTeletextSearch(BSTR pszPhrase, LONG fMatchAllWords, LONG fMatchCase,
                                                  LONG fMatchWholeWord, DWORD* pdwConnection, IUnknown* pUnk,
                                                  LONG fReportProgress) noexcept {
  // Any nonzero LONG turns its option on.
  const ttx::SearchFlags flags{fMatchAllWords != 0, fMatchCase != 0, fMatchWholeWord != 0, fReportProgress != 0};
  // The search is given the engine itself but holds no reference on it; the engine's end waits for
  // every search thread instead.
  return m_engine->Searches().Start(*m_engine, pszPhrase, flags, pdwConnection, pUnk);
}

STDMETHODIMP CTeletextServer::EndTeletextSearch(ULONG dwConnection) noexcept {
  // Unknown, stale or already ended cookies are ignored, so this always returns S_OK.
  m_engine->Searches().End(dwConnection);
  return S_OK;
}

// ---- Surrogate registration ----------------------------------------------------------

STDMETHODIMP CTeletextServer::RegisterSurrogate(BSTR bszModule, BSTR bszAppClsid, LONG fRegister) noexcept {
  // Copying the BSTRs can throw bad_alloc, which must not leave a noexcept method; it becomes
  // E_OUTOFMEMORY.
  try {
    // A null BSTR is the empty string.
    const std::wstring module = bszModule ? std::wstring(bszModule, SysStringLen(bszModule)) : std::wstring();
    const std::wstring appClsid =
        bszAppClsid ? std::wstring(bszAppClsid, SysStringLen(bszAppClsid)) : std::wstring();
    // The global function is named with :: because this method has the same name; an empty
    // appClsid comes back as E_INVALIDARG with nothing written.
    return ::RegisterSurrogate(module, appClsid, fRegister != 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
