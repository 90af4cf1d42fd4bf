// CTeletextServer: ITeletextServer over the shared engine.
#include "TeletextServer.h"

#include <cstring>
#include <new>

namespace {

static_assert(sizeof(TELETEXT_PAGE) == sizeof(ttx::PageRecord), "one page layout on both sides");
static_assert(offsetof(TELETEXT_PAGE, Display) == offsetof(ttx::PageRecord, Display));
static_assert(offsetof(TELETEXT_PAGE, Data1) == offsetof(ttx::PageRecord, Data1));
static_assert(offsetof(TELETEXT_PAGE, FastText) == offsetof(ttx::PageRecord, FastText));
static_assert(offsetof(TELETEXT_PAGE, Data2) == offsetof(ttx::PageRecord, Data2));
static_assert(offsetof(TELETEXT_PAGE, Data3) == offsetof(ttx::PageRecord, Data3));

// The one place where engine results become HRESULTs.
HRESULT ToHResult(ttx::EngineResult result) {
  switch (result) {
    case ttx::EngineResult::Ok: return S_OK;
    case ttx::EngineResult::NotFound: return S_FALSE;
    case ttx::EngineResult::BadArgument: return E_UNEXPECTED;
    case ttx::EngineResult::OutOfMemory: return E_OUTOFMEMORY;
  }
  return E_FAIL;
}

// Methods whose behaviour is not built yet say so loudly and fail.
HRESULT NotYetImplemented(const char* method) {
  OutputDebugStringA("fixme:lumiserver: ");
  OutputDebugStringA(method);
  OutputDebugStringA(" is not implemented yet\n");
  return E_NOTIMPL;
}

}  // namespace

HRESULT CTeletextServer::Create(ITeletextServer** server) {
  if (!server) return E_POINTER;
  *server = nullptr;
  CTeletext* engine = nullptr;
  const HRESULT hr = CTeletext::Acquire(&engine);
  if (FAILED(hr)) return hr;
  CTeletextServer* created = new (std::nothrow) CTeletextServer(engine);
  if (!created) {
    engine->Release();
    return E_OUTOFMEMORY;
  }
  *server = created;
  return S_OK;
}

CTeletextServer::~CTeletextServer() { m_engine->Release(); }

STDMETHODIMP CTeletextServer::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_ITeletextServer) return E_NOINTERFACE;
  *ppv = static_cast<ITeletextServer*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CTeletextServer::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CTeletextServer::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}

// ---- Retrieval -----------------------------------------------------------------

STDMETHODIMP CTeletextServer::GetTeletextPage(short Channel, BYTE Magazine, BYTE Page, BYTE* SubPage,
                                              TELETEXT_PAGE* p, LONG fRevBias) noexcept {
  if (!SubPage || !p) return E_POINTER;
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
  return result == ttx::EngineResult::BadArgument ? E_INVALIDARG : ToHResult(result);
}

STDMETHODIMP CTeletextServer::ClearCache(short Channel) noexcept {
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
  m_engine->Engine().RequestStation(Station);
  return S_OK;
}

STDMETHODIMP CTeletextServer::GetNumStations(short*) noexcept { return NotYetImplemented("GetNumStations"); }
STDMETHODIMP CTeletextServer::GetStationName(short, BSTR*) noexcept { return NotYetImplemented("GetStationName"); }

// ---- Registrations, search, caching --------------------------------------------

STDMETHODIMP CTeletextServer::AdvisePage(short, BYTE, BYTE, BYTE, DWORD*, IUnknown*) noexcept {
  return NotYetImplemented("AdvisePage");
}
STDMETHODIMP CTeletextServer::UnAdvisePage(DWORD*) noexcept { return NotYetImplemented("UnAdvisePage"); }
STDMETHODIMP CTeletextServer::AdviseHeader(short, BYTE, DWORD*, IUnknown*) noexcept {
  return NotYetImplemented("AdviseHeader");
}
STDMETHODIMP CTeletextServer::UnAdviseHeader(DWORD*) noexcept { return NotYetImplemented("UnAdviseHeader"); }
STDMETHODIMP CTeletextServer::AdviseStation(DWORD*, IUnknown*) noexcept { return NotYetImplemented("AdviseStation"); }
STDMETHODIMP CTeletextServer::UnAdviseStation(DWORD*) noexcept { return NotYetImplemented("UnAdviseStation"); }
STDMETHODIMP CTeletextServer::StartTeletextSearch(BSTR, LONG, LONG, LONG, DWORD*, IUnknown*, LONG) noexcept {
  return NotYetImplemented("StartTeletextSearch");
}
STDMETHODIMP CTeletextServer::EndTeletextSearch(ULONG) noexcept { return NotYetImplemented("EndTeletextSearch"); }
STDMETHODIMP CTeletextServer::StopCache() noexcept { return NotYetImplemented("StopCache"); }
STDMETHODIMP CTeletextServer::StartCache(IUnknown*, IUnknown*) noexcept { return NotYetImplemented("StartCache"); }
STDMETHODIMP CTeletextServer::AdviseServiceData(short, BYTE, BYTE, BYTE, DWORD*, IUnknown*) noexcept {
  return NotYetImplemented("AdviseServiceData");
}
STDMETHODIMP CTeletextServer::UnAdviseServiceData(DWORD*) noexcept { return NotYetImplemented("UnAdviseServiceData"); }
STDMETHODIMP CTeletextServer::RegisterSurrogate(BSTR, BSTR, LONG) noexcept {
  return NotYetImplemented("RegisterSurrogate");
}
STDMETHODIMP CTeletextServer::AdviseSpecial(short, _SpecialAdvise, DWORD*, IUnknown*) noexcept {
  return NotYetImplemented("AdviseSpecial");
}
STDMETHODIMP CTeletextServer::UnAdviseSpecial(DWORD*) noexcept { return NotYetImplemented("UnAdviseSpecial"); }
