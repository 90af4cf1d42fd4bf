// CVbiCaptureFilter: the test video capture filter, a stand-in for a capture
// card's WDM filter with only its VBI pin (CVbiCapturePin, id "2").
//
// A live source: Pause from Stopped starts the pin's streaming thread, which
// delivers fields in Paused and Running alike; Stop ends it.  GetState
// answers VFW_S_CANT_CUE while paused, as live sources do.  A configured
// source that cannot be played gives black lines (VbiCaptureSettings.h).  The
// device name comes from the device moniker through
// IPersistPropertyBag::Load ("FriendlyName").
//
// Reference counted, free-threaded, not aggregatable.  Interfaces: IUnknown,
// IPersist, IMediaFilter, IBaseFilter, IPersistPropertyBag.  One lock (Lock())
// guards the state, the graph membership and the pin.
#pragma once

#include <dshow.h>

#include <atomic>
#include <mutex>
#include <string>

#include "ComModule.h"
#include "ComPtr.h"
#include "VbiCapturePin.h"

class CVbiCaptureFilter final : public IBaseFilter, public IPersistPropertyBag {
 public:
  // The class table's create function.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IPersist (also for IPersistPropertyBag)
  STDMETHODIMP GetClassID(CLSID* pClassID) noexcept override;

  // IMediaFilter
  STDMETHODIMP Stop() noexcept override;
  STDMETHODIMP Pause() noexcept override;
  STDMETHODIMP Run(REFERENCE_TIME tStart) noexcept override;
  STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) noexcept override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) noexcept override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) noexcept override;

  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** ppEnum) noexcept override;
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) noexcept override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) noexcept override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) noexcept override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) noexcept override;

  // IPersistPropertyBag
  STDMETHODIMP InitNew() noexcept override;
  STDMETHODIMP Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) noexcept override;
  STDMETHODIMP Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) noexcept override;

  // For the pin.
  std::mutex& Lock() { return m_lock; }
  FILTER_STATE StateLocked() const { return m_state; }

 private:
  CVbiCaptureFilter();
  ~CVbiCaptureFilter() = default;

  // Pause with the lock held.
  HRESULT PauseLocked() noexcept;

  ttx::com::CModuleLock m_moduleLock;
  std::atomic<ULONG> m_refs{1};
  std::mutex m_lock;
  FILTER_STATE m_state = State_Stopped;
  IFilterGraph* m_graph = nullptr;  // not counted: the graph holds the filter
  std::wstring m_name;              // the filter's name in the graph
  ComPtr<IReferenceClock> m_clock;  // kept for GetSyncSource; live fields need no clock
  std::wstring m_device;            // configuration key of this device
  CVbiCapturePin m_pin{*this};
};
