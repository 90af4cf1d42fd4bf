// CTeletextOleLink: one live OLE link to a rectangle of cells of a page,
// made for a copy or a drag, or bound by another application through the
// link container (CTeletextOleLinkContainer) by its item name.
//
// IOleObject, IDataObject and IPageAdvise on one object.  The link renders
// the page's cells as text, rich text and a bitmap into a data source of
// its own and answers IDataObject from it, fetching the page anew for
// every GetData.  With advising on it follows the page through the server:
// each change of the page refreshes the data and notifies the data advise
// sinks; a link following the newest subpage takes every subpage that
// arrives.  DoVerb brings the viewer to the front at the linked page.
//
// Implementation notes
// - The server does not hold the link: it holds a CPageAdviseRelay, which
//   the link disconnects and unadvises on its final release, so that a link
//   nobody uses any more is released rather than kept alive by the server.
// - Everything runs on the viewer's user-interface thread (an STA): the
//   server's notifications arrive there through COM, and the relay passes
//   them on from the message loop, after the server's call has returned.
#pragma once

#include <ole2.h>

#include <string>
#include <string_view>

#include "ComPtr.h"
#include "LinkItemName.h"
#include "MultiInterfaceObject.h"
#include "PageAddress.h"
#include "PageDataSource.h"
#include "PageRecord.h"
#include "lumiserver.h"

namespace ttx::display {

class CPageAdviseRelay;
class CTeletextOleLinkContainer;

// {B7BE1520-9E91-11D2-A6E5-0020AF5C86D3}, ProgID "Teletext".
inline constexpr CLSID kTeletextLinkClass = {0xB7BE1520, 0x9E91, 0x11D2, {0xA6, 0xE5, 0x00, 0x20, 0xAF, 0x5C, 0x86, 0xD3}};

// What a link takes from the page window it is made for.
struct LinkSource {
  HWND pageWindow = nullptr;  // DoVerb brings this window's top-level window forward
  ITeletextServer* server = nullptr;
  bool adviseEnabled = false;
  std::wstring fontName;
  bool followSubPages = false;  // the window's AutoSubPages
};

class CTeletextOleLink final : public CMultiInterfaceObject<IOleObject, IDataObject, IPageAdvise> {
 public:
  // At reference count 1, or null when out of memory.  `container` MAY be
  // null (a link the class object creates has none, and so no moniker).
  static CTeletextOleLink* Create(CTeletextOleLinkContainer* container);

  // Links the cells `cells` of `address` (a broadcast page or a page file)
  // and renders them.
  void SetFromAddress(const LinkSource& source, const PageAddress& address, CellRange cells);
  // Links what the item name `itemName` (any text) describes, keeping the
  // name as the link's item name.
  void SetFromItemName(const LinkSource& source, std::wstring_view itemName);

  // A new data source with the text, rich text and bitmap of the cells,
  // for the clipboard or a drag; for a broadcast page also the link-source
  // formats through which an application pastes the live link.
  HRESULT BuildDataSource(IDataObject** data);
  // The same rendered from `page` instead of the server's page: the record
  // of a page file on screen, which the server does not have.
  HRESULT BuildDataSourceFrom(const PageRecord& page, IDataObject** data);

  const std::wstring& ItemName() const { return m_itemName; }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* pClientSite) noexcept override;
  STDMETHODIMP GetClientSite(IOleClientSite** ppClientSite) noexcept override;
  STDMETHODIMP SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) noexcept override;
  STDMETHODIMP Close(DWORD dwSaveOption) noexcept override;
  STDMETHODIMP SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) noexcept override;
  STDMETHODIMP GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) noexcept override;
  STDMETHODIMP InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) noexcept override;
  STDMETHODIMP GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) noexcept override;
  STDMETHODIMP DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                      LPCRECT lprcPosRect) noexcept override;
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) noexcept override;
  STDMETHODIMP Update() noexcept override;
  STDMETHODIMP IsUpToDate() noexcept override;
  STDMETHODIMP GetUserClassID(CLSID* pClsid) noexcept override;
  STDMETHODIMP GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) noexcept override;
  STDMETHODIMP SetExtent(DWORD dwDrawAspect, SIZEL* psizel) noexcept override;
  STDMETHODIMP GetExtent(DWORD dwDrawAspect, SIZEL* psizel) noexcept override;
  STDMETHODIMP Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) noexcept override;
  STDMETHODIMP Unadvise(DWORD dwConnection) noexcept override;
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** ppenumAdvise) noexcept override;
  STDMETHODIMP GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) noexcept override;
  STDMETHODIMP SetColorScheme(LOGPALETTE* pLogpal) noexcept override;

  // IDataObject
  STDMETHODIMP GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) noexcept override;
  STDMETHODIMP GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) noexcept override;
  STDMETHODIMP QueryGetData(FORMATETC* pformatetc) noexcept override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) noexcept override;
  STDMETHODIMP SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) noexcept override;
  STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) noexcept override;
  STDMETHODIMP DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                       DWORD* pdwConnection) noexcept override;
  STDMETHODIMP DUnadvise(DWORD dwConnection) noexcept override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** ppenumAdvise) noexcept override;

  // IPageAdvise
  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override;
  STDMETHODIMP NumSubPagesChanged() noexcept override;
  STDMETHODIMP SubPageChanged() noexcept override;

 private:
  explicit CTeletextOleLink(CTeletextOleLinkContainer* container);
  ~CTeletextOleLink() override;

  void TakeSource(const LinkSource& source);
  void AdvisePage();
  void UnAdvisePage();
  // The page as the server has it now; a blank record when it cannot be
  // fetched.  `revBias` as GetTeletextPage takes it.
  void FetchPage(PageRecord& page, long revBias) const;
  // Renders the cells anew into the link's own data source.
  void RefreshData();
  HRESULT AddLinkSourceFormats(IDataObject& data);

  static constexpr DWORD kNoCookie = 0xFFFFFFFF;

  PageAddress m_address;
  CellRange m_cells{0, 3, 24, 41};
  bool m_adviseEnabled = false;
  ComPtr<ITeletextServer> m_server;
  HWND m_pageWindow = nullptr;
  ComPtr<IOleAdviseHolder> m_oleAdviseHolder;
  ComPtr<IDataAdviseHolder> m_dataAdviseHolder;
  std::wstring m_itemName;
  ComPtr<CPageDataSource> m_data;  // the rendered formats; never null
  DWORD m_pageCookie = kNoCookie;
  CPageAdviseRelay* m_relay = nullptr;  // one reference while advised
  bool m_following = false;
  ComPtr<CTeletextOleLinkContainer> m_container;
  std::wstring m_fontName;
  bool m_reveal = false;  // links never reveal concealed cells
  bool m_includeLinkSource = false;
};

}  // namespace ttx::display
