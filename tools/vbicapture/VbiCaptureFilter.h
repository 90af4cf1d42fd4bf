// CVbiCaptureFilter: the test video capture filter, a stand-in for a capture
// card's WDM filter with only its VBI pin (CVbiCapturePin, id "2"), on
// CBaseFilter.
//
// A live source: Pause from Stopped starts the pin's streaming thread, which
// delivers fields in Paused and Running alike; Stop ends it.  GetState
// answers VFW_S_CANT_CUE while paused, as live sources do.  A configured
// source that cannot be played gives black lines (VbiCaptureSettings.h).  The
// device name comes from the device moniker through
// IPersistPropertyBag::Load ("FriendlyName").
//
// Reference counted, free-threaded, not aggregatable.  Interfaces: IUnknown,
// IPersist, IMediaFilter, IBaseFilter, IPersistPropertyBag.  The filter lock
// guards the state, the graph membership, the device name and the pin.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>

#include "BaseFilter.h"
#include "VbiCapturePin.h"

class CVbiCaptureFilter final : public CBaseFilterWith<IPersistPropertyBag> {
 public:
  // The class table's create function.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept;

  // IPersist, for IBaseFilter and IPersistPropertyBag alike: CBaseFilter's.
  STDMETHODIMP GetClassID(CLSID* pClassID) noexcept override;

  // IMediaFilter: CBaseFilter's, but VFW_S_CANT_CUE while paused.
  STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) noexcept override;

  // IPersistPropertyBag
  STDMETHODIMP InitNew() noexcept override;
  STDMETHODIMP Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) noexcept override;
  STDMETHODIMP Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) noexcept override;

 protected:
  int GetPinCount() noexcept override { return 1; }
  CBasePin* GetPin(int index) noexcept override;
  // The pin's streaming of the device's source.
  HRESULT StartStreaming() noexcept override;
  void StopStreaming() noexcept override;

 private:
  CVbiCaptureFilter();
  ~CVbiCaptureFilter() override = default;

  std::wstring m_device;  // configuration key of this device
  CVbiCapturePin m_pin{this, FilterLock()};
};
