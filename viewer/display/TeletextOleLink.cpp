// The live OLE link of a rectangle of cells.
#include "TeletextOleLink.h"

#include <memory>
#include <new>
#include <utility>

#include "LinkSourceFormats.h"
#include "PageDataFormats.h"
#include "PageAdviseRelay.h"
#include "TeletextOleLinkContainer.h"
#include "TtMessages.h"

namespace ttx::display {

namespace {

// RefreshData asks for the newest subpage while following; BuildDataSource always asks for the
// exact one.
constexpr long kExactSubPage = -1;  // fRevBias: the subpage asked for, or the latest
constexpr long kNewestSubPage = 0;

// The wildcard of DAdvise: every format, every aspect.
bool IsWildcard(const FORMATETC& format) {
  // A wildcard is accepted by DAdvise without QueryGetData, since it names no single format.
  return format.cfFormat == 0 && !format.ptd && format.dwAspect == static_cast<DWORD>(-1) && format.lindex == -1 &&
         format.tymed == static_cast<DWORD>(-1);
}

}  // namespace

CTeletextOleLink* CTeletextOleLink::Create(CTeletextOleLinkContainer* container) {
  auto* link = new (std::nothrow) CTeletextOleLink(container);
  // A link whose data source could not be made is released and null is returned, as when out of
  // memory.
  if (link && !link->m_data) {
    link->Release();
    return nullptr;
  }
  return link;
}

CTeletextOleLink::CTeletextOleLink(CTeletextOleLinkContainer* container) : m_container(container) {
  // Attach takes the new source's reference; a null source is caught in Create.
  m_data.Attach(CPageDataSource::Create());
}

CTeletextOleLink::~CTeletextOleLink() { UnAdvisePage(); }

// ---- set-up ----

void CTeletextOleLink::TakeSource(const LinkSource& source) {
  // The page window, server, advise setting and font come from the source; reveal is reset and
  // link-source formats are turned on, and the old page advise is dropped last.
  m_pageWindow = source.pageWindow;
  m_server = source.server;
  m_adviseEnabled = source.adviseEnabled;
  m_fontName = source.fontName;
  m_reveal = false;
  m_following = source.followSubPages;
  m_includeLinkSource = true;
  UnAdvisePage();
}

void CTeletextOleLink::SetFromAddress(const LinkSource& source, const PageAddress& address, CellRange cells) {
  TakeSource(source);
  m_address = address;
  m_cells = cells;
  // While following, the item name carries kFollowNewestSubPage instead of a subpage, so a link
  // parsed back from that name follows too.
  const uint8_t subPage = m_following ? kFollowNewestSubPage : address.SubPage;
  m_itemName = FormatLinkItemName({address.Channel, address.Magazine, address.Page, subPage, cells});
  AdvisePage();
  RefreshData();
}

void CTeletextOleLink::SetFromItemName(const LinkSource& source, std::wstring_view itemName) {
  TakeSource(source);
  const LinkTarget target = ParseLinkItemName(itemName);
  // The file name stays empty, so a link made from an item name is a broadcast link.
  m_address = {target.Channel, target.Magazine, target.Page, target.SubPage, {}};
  m_cells = target.Cells;
  m_itemName = itemName;
  AdvisePage();
  RefreshData();
}

void CTeletextOleLink::AdvisePage() {
  // The follow marker is turned into m_following and subpage 0 before the address is used anywhere
  // else.
  if (m_address.SubPage == kFollowNewestSubPage) {
    m_following = true;
    m_address.SubPage = 0;
  }
  // No server advise for file pages, without a server or with advising off; such a link gets fresh
  // data only when asked for it.
  if (!m_adviseEnabled || !m_server || !m_address.FileName.empty()) return;
  // The relay stands between the server and this link so that it can be disconnected before the
  // link goes.
  m_relay = CPageAdviseRelay::Create(*this);
  if (!m_relay) return;
  if (FAILED(m_server->AdvisePage(m_address.Channel, m_address.Magazine, m_address.Page, m_address.SubPage,
                                  &m_pageCookie, static_cast<IPageAdvise*>(m_relay)))) {
    // A failed advise holds no cookie; UnAdvisePage then disconnects and releases the relay.
    m_pageCookie = kNoCookie;
    UnAdvisePage();
  }
}

void CTeletextOleLink::UnAdvisePage() {
  // Disconnected first: nothing reaches a link that is going.
  CPageAdviseRelay* relay = std::exchange(m_relay, nullptr);
  if (relay) relay->Disconnect();
  if (m_pageCookie != kNoCookie && m_server) m_server->UnAdvisePage(&m_pageCookie);
  m_pageCookie = kNoCookie;
  // The relay is released only after the server has been unadvised.
  if (relay) relay->Release();
}

// ---- data ----

void CTeletextOleLink::FetchPage(PageRecord& page, long revBias) const {
  // The record is cleared first and again on failure, so callers get either the page or an empty
  // record; file pages and a missing server give the empty one.
  ClearPageRecord(page);
  if (!m_server || !m_address.FileName.empty()) return;
  // The server may write a subpage back; this copy is local, so m_address keeps its value.
  BYTE subPage = m_address.SubPage;
  if (FAILED(m_server->GetTeletextPage(m_address.Channel, m_address.Magazine, m_address.Page, &subPage,
                                       reinterpret_cast<TELETEXT_PAGE*>(&page), revBias)))
    ClearPageRecord(page);
}

void CTeletextOleLink::RefreshData() {
  auto page = std::make_unique<PageRecord>();
  FetchPage(*page, m_following ? kNewestSubPage : kExactSubPage);
  // Emptied before refilling, so no format of the previous page stays behind.
  m_data->Empty();
  // A format that cannot be made is missing from the data; GetData says so.
  AddPageFormats(*m_data, *page, m_cells, m_fontName, m_reveal);
}

HRESULT CTeletextOleLink::BuildDataSource(IDataObject** data) {
  auto page = std::make_unique<PageRecord>();
  FetchPage(*page, kExactSubPage);
  return BuildDataSourceFrom(*page, data);
}

// A separate data source is built each time, so a clipboard copy does not change when m_data
// refreshes.
HRESULT CTeletextOleLink::BuildDataSourceFrom(const PageRecord& page, IDataObject** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  ComPtr<CPageDataSource> built;
  built.Attach(CPageDataSource::Create());
  if (!built) return E_OUTOFMEMORY;
  AddPageFormats(*built, page, m_cells, m_fontName, m_reveal);
  // Link-source formats are offered only for broadcast pages; if they cannot be added the cell
  // formats are still handed out.
  if (m_address.FileName.empty() && m_includeLinkSource) AddLinkSourceFormats(*built);
  *data = built.Detach();
  return S_OK;
}

HRESULT CTeletextOleLink::AddLinkSourceFormats(IDataObject& data) {
  ComPtr<IMoniker> moniker;
  // OBJFULL asks for the container's file moniker composed with this link's item moniker.
  const HRESULT hr = GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_OBJFULL, moniker.Receive());
  if (FAILED(hr)) return hr;
  return AddLinkSource(data, *moniker, static_cast<IOleObject&>(*this));
}

// ---- IOleObject ----

STDMETHODIMP CTeletextOleLink::SetClientSite(IOleClientSite*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CTeletextOleLink::GetClientSite(IOleClientSite** ppClientSite) noexcept {
  if (ppClientSite) *ppClientSite = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CTeletextOleLink::SetHostNames(LPCOLESTR, LPCOLESTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CTeletextOleLink::Close(DWORD) noexcept { return E_NOTIMPL; }
STDMETHODIMP CTeletextOleLink::SetMoniker(DWORD, IMoniker*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CTeletextOleLink::GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) noexcept {
  if (!ppmk) return E_POINTER;
  *ppmk = nullptr;
  ComPtr<IMoniker> container;
  // Without a container only the item moniker can be given; OBJFULL and OBJCONTAINER then fail.
  if (m_container) container = m_container->FileMoniker();
  ComPtr<IMoniker> item;
  const bool assignable = dwAssign == OLEGETMONIKER_ONLYIFTHERE || dwAssign == OLEGETMONIKER_FORCEASSIGN ||
                          dwAssign == OLEGETMONIKER_TEMPFORUSER;
  // The item moniker joins the item name with a backslash delimiter; any other dwAssign makes no
  // item moniker, so OBJREL and OBJFULL fail.
  if (assignable && FAILED(CreateItemMoniker(L"\\", m_itemName.c_str(), item.Receive()))) item.Release();
  switch (dwWhichMoniker) {
    case OLEWHICHMK_CONTAINER:
      *ppmk = container.Detach();
      break;
    case OLEWHICHMK_OBJREL:
      *ppmk = item.Detach();
      break;
    case OLEWHICHMK_OBJFULL:
      if (container && item && FAILED(CreateGenericComposite(container, item, ppmk))) *ppmk = nullptr;
      break;
    default:
      break;
  }
  // S_OK exactly when a moniker was produced; an unknown dwWhichMoniker gives E_FAIL.
  return *ppmk ? S_OK : E_FAIL;
}

STDMETHODIMP CTeletextOleLink::InitFromData(IDataObject*, BOOL, DWORD) noexcept { return E_NOTIMPL; }

STDMETHODIMP CTeletextOleLink::GetClipboardData(DWORD, IDataObject** ppDataObject) noexcept {
  return BuildDataSource(ppDataObject);
}

STDMETHODIMP CTeletextOleLink::DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) noexcept {
  // The link brings forward the top-level window holding its page window, restoring it when
  // minimised, and posts GotoPage there; the frame forwards that to its page window.
  const HWND main = m_pageWindow ? GetAncestor(m_pageWindow, GA_ROOT) : nullptr;
  // A link without a window, or whose window is gone, still reports success.
  if (!main || !IsWindow(main)) return S_OK;
  if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
  SetForegroundWindow(main);
  PostMessageW(main, TtMessages::Get().GotoPage, PackPageAddress(m_address), 0);
  return S_OK;
}

STDMETHODIMP CTeletextOleLink::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) noexcept {
  return OleRegEnumVerbs(kTeletextLinkClass, ppEnumOleVerb);
}

STDMETHODIMP CTeletextOleLink::Update() noexcept { return S_OK; }
STDMETHODIMP CTeletextOleLink::IsUpToDate() noexcept { return S_OK; }

STDMETHODIMP CTeletextOleLink::GetUserClassID(CLSID* pClsid) noexcept {
  if (!pClsid) return E_POINTER;
  *pClsid = kTeletextLinkClass;
  return S_OK;
}

STDMETHODIMP CTeletextOleLink::GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) noexcept {
  return OleRegGetUserType(kTeletextLinkClass, dwFormOfType, pszUserType);
}

STDMETHODIMP CTeletextOleLink::SetExtent(DWORD, SIZEL*) noexcept { return E_FAIL; }
STDMETHODIMP CTeletextOleLink::GetExtent(DWORD, SIZEL*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CTeletextOleLink::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) noexcept {
  if (!m_oleAdviseHolder && FAILED(CreateOleAdviseHolder(m_oleAdviseHolder.Receive()))) {
    m_oleAdviseHolder.Release();
    return E_OUTOFMEMORY;
  }
  return m_oleAdviseHolder->Advise(pAdvSink, pdwConnection);
}

STDMETHODIMP CTeletextOleLink::Unadvise(DWORD dwConnection) noexcept {
  return m_oleAdviseHolder ? m_oleAdviseHolder->Unadvise(dwConnection) : E_FAIL;
}

STDMETHODIMP CTeletextOleLink::EnumAdvise(IEnumSTATDATA** ppenumAdvise) noexcept {
  if (!ppenumAdvise) return E_POINTER;
  *ppenumAdvise = nullptr;
  return m_oleAdviseHolder ? m_oleAdviseHolder->EnumAdvise(ppenumAdvise) : E_FAIL;
}

STDMETHODIMP CTeletextOleLink::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) noexcept {
  return OleRegGetMiscStatus(kTeletextLinkClass, dwAspect, pdwStatus);
}

STDMETHODIMP CTeletextOleLink::SetColorScheme(LOGPALETTE*) noexcept { return E_NOTIMPL; }

// ---- IDataObject ----

STDMETHODIMP CTeletextOleLink::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) noexcept {
  if (!pformatetcIn || !pmedium) return E_POINTER;
  // With advising on, SetStation is called with the link's channel before the data is fetched.
  if (m_adviseEnabled && m_server) m_server->SetStation(m_address.Channel);
  // Every GetData fetches the page again, so it answers with the current page even without a page
  // advise.
  RefreshData();
  return m_data->GetData(pformatetcIn, pmedium);
}

STDMETHODIMP CTeletextOleLink::GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) noexcept {
  if (!pformatetc || !pmedium) return E_POINTER;
  RefreshData();
  return m_data->GetDataHere(pformatetc, pmedium);
}

STDMETHODIMP CTeletextOleLink::QueryGetData(FORMATETC* pformatetc) noexcept {
  // Answered from the last refresh without fetching, so a format that was missing then is reported
  // missing.
  return m_data->QueryGetData(pformatetc);
}

STDMETHODIMP CTeletextOleLink::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pformatetcOut) noexcept {
  // Only ptd is cleared; the format is the same, as DATA_S_SAMEFORMATETC says.
  if (pformatetcOut) pformatetcOut->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP CTeletextOleLink::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) noexcept {
  return m_data->SetData(pformatetc, pmedium, fRelease);
}

STDMETHODIMP CTeletextOleLink::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) noexcept {
  if (!ppenumFormatEtc) return E_POINTER;
  *ppenumFormatEtc = nullptr;
  return m_data->EnumFormatEtc(dwDirection, ppenumFormatEtc);
}

STDMETHODIMP CTeletextOleLink::DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                       DWORD* pdwConnection) noexcept {
  if (!pformatetc || !pdwConnection) return E_POINTER;
  *pdwConnection = 0;
  FORMATETC format = *pformatetc;
  // Containers ask for the picture of an icon; the cells are that picture.
  if (format.cfFormat == CF_METAFILEPICT && format.dwAspect == DVASPECT_ICON) format.dwAspect = DVASPECT_CONTENT;
  // Any other format must be one m_data gives now; a format missing from the last refresh is
  // refused.
  if (!IsWildcard(format) && QueryGetData(&format) != S_OK) return DATA_E_FORMATETC;
  if (!m_dataAdviseHolder && FAILED(CreateDataAdviseHolder(m_dataAdviseHolder.Receive()))) {
    m_dataAdviseHolder.Release();
    return E_OUTOFMEMORY;
  }
  // The holder gets the adjusted format, so an icon metafile request is kept as content.
  return m_dataAdviseHolder->Advise(static_cast<IDataObject*>(this), &format, advf, pAdvSink, pdwConnection);
}

STDMETHODIMP CTeletextOleLink::DUnadvise(DWORD dwConnection) noexcept {
  return m_dataAdviseHolder ? m_dataAdviseHolder->Unadvise(dwConnection) : E_FAIL;
}

STDMETHODIMP CTeletextOleLink::EnumDAdvise(IEnumSTATDATA** ppenumAdvise) noexcept {
  if (!ppenumAdvise) return E_POINTER;
  *ppenumAdvise = nullptr;
  return m_dataAdviseHolder ? m_dataAdviseHolder->EnumAdvise(ppenumAdvise) : E_FAIL;
}

// ---- IPageAdvise ----

STDMETHODIMP CTeletextOleLink::PageChanged(BYTE SubPage) noexcept {
  // While following, every new subpage becomes the current one; otherwise only a change to the
  // shown subpage refreshes, so with subpage 2 shown a change to 3 is ignored.
  if (m_following) {
    m_address.SubPage = SubPage;
  } else if (SubPage != m_address.SubPage) {
    return S_OK;
  }
  RefreshData();
  // Every sink advised through DAdvise is told of the change.
  if (m_dataAdviseHolder) m_dataAdviseHolder->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0);
  return S_OK;
}

// These notices need no action here: content changes reach the link through PageChanged.
STDMETHODIMP CTeletextOleLink::NumSubPagesChanged() noexcept { return S_OK; }
STDMETHODIMP CTeletextOleLink::SubPageChanged() noexcept { return S_OK; }

}  // namespace ttx::display
