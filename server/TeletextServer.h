// CTeletextServer: the server class (coclass lumiserver), ITeletextServer.
// Every instance holds one reference on the process's shared engine and
// forwards to it; the engine's results become HRESULTs here, in one place.
#pragma once

#include <windows.h>

#include <atomic>

#include "Teletext.h"
#include "lumiserver.h"

class CTeletextServer final : public ITeletextServer {
 public:
  // A new server object at reference count 1, joined to the shared engine.
  static HRESULT Create(ITeletextServer** server);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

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
  explicit CTeletextServer(CTeletext* engine) : m_engine(engine) {}
  ~CTeletextServer();

  std::atomic<ULONG> m_refs{1};
  CTeletext* m_engine;  // one counted reference
};
