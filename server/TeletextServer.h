// CTeletextServer: the server class (coclass lumiserver), ITeletextServer.
// Every instance holds one reference on the process's shared engine and
// forwards to it; the engine's results become HRESULTs here, in one place.
//
// The class is aggregatable (CAggregatableObject).  Each instance holds a
// module lock while it lives and counts in LiveCount.
#pragma once

#include <windows.h>

#include <atomic>

#include "AggregatableObject.h"
#include "Teletext.h"
#include "lumiserver.h"

class CTeletextServer final : public CAggregatableObject<ITeletextServer> {
 public:
  // Class-table create function: a new object, aggregated in `outer` when it
  // is set (the class factory then asks for IID_IUnknown only, and gets the
  // inner unknown), queried for `riid`.  Fails when the shared engine cannot
  // be created.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);
  // A new stand-alone server object at reference count 1.
  static HRESULT Create(ITeletextServer** server);

  // Server objects alive in this process.
  static LONG LiveCount() { return s_live.load(); }

  // ITeletextServer
  STDMETHODIMP GetTeletextPage(short Channel, BYTE Magazine, BYTE Page, BYTE* SubPage, TELETEXT_PAGE* p,
                               LONG fRevBias) noexcept override;
  STDMETHODIMP GetHeaderRow(short Channel, BYTE Magazine, BYTE Row[42]) noexcept override;
  STDMETHODIMP GetNumStations(short* pNumStations) noexcept override;
  STDMETHODIMP GetStationName(short Station, BSTR* p) noexcept override;
  STDMETHODIMP SetStation(short Station) noexcept override;
  STDMETHODIMP AdvisePage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage, DWORD* pdwConnection,
                          IUnknown* pUnk) noexcept override;
  STDMETHODIMP UnAdvisePage(DWORD* pdwConnection) noexcept override;
  STDMETHODIMP AdviseHeader(short Channel, BYTE Magazine, DWORD* pdwConnection, IUnknown* pUnk) noexcept override;
  STDMETHODIMP UnAdviseHeader(DWORD* pdwConnection) noexcept override;
  STDMETHODIMP AdviseStation(DWORD* pdwConnection, IUnknown* pUnk) noexcept override;
  STDMETHODIMP UnAdviseStation(DWORD* pdwConnection) noexcept override;
  STDMETHODIMP StartTeletextSearch(BSTR pszPhrase, LONG fMatchAllWords, LONG fMatchCase, LONG fMatchWholeWord,
                                   DWORD* pdwConnection, IUnknown* pUnk, LONG fReportProgress) noexcept override;
  STDMETHODIMP EndTeletextSearch(ULONG dwConnection) noexcept override;
  STDMETHODIMP GetNumSubPages(short Channel, BYTE Magazine, BYTE Page, BYTE* pSubPages) noexcept override;
  STDMETHODIMP GetStation(short* pStation) noexcept override;
  STDMETHODIMP StopCache() noexcept override;
  STDMETHODIMP StartCache(IUnknown* pWorldStandardTeletext, IUnknown* pTvTuner) noexcept override;
  STDMETHODIMP ClearCache(short Channel) noexcept override;
  STDMETHODIMP GetServiceData(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode, BYTE Row[42]) noexcept override;
  STDMETHODIMP AdviseServiceData(short Channel, BYTE Magazine, BYTE Packet, BYTE DesCode, DWORD* pdwConnection,
                                 IUnknown* pUnk) noexcept override;
  STDMETHODIMP UnAdviseServiceData(DWORD* pdwConnection) noexcept override;
  STDMETHODIMP RegisterSurrogate(BSTR bszModule, BSTR bszAppClsid, LONG fRegister) noexcept override;
  STDMETHODIMP AdviseSpecial(short Channel, _SpecialAdvise Flags, DWORD* pdwConnection, IUnknown* pUnk) noexcept override;
  STDMETHODIMP UnAdviseSpecial(DWORD* pdwConnection) noexcept override;

 private:
  CTeletextServer(CTeletext* engine, IUnknown* outer);
  ~CTeletextServer() override;

  static inline std::atomic<LONG> s_live{0};

  CTeletext* m_engine;  // one counted reference
};
