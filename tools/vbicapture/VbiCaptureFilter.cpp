// The test video capture filter (see VbiCaptureFilter.h).
#include "VbiCaptureFilter.h"

#include <mutex>
#include <new>

#include "NewObject.h"
#include "VbiCaptureSettings.h"

// *ppv is cleared before any check that can fail, and aggregation is refused.
HRESULT CVbiCaptureFilter::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return ttx::com::QueryNewObject(new (std::nothrow) CVbiCaptureFilter(), riid, ppv);
}

// The device key stays the default until Load reads a FriendlyName from the moniker.
CVbiCaptureFilter::CVbiCaptureFilter()
    : CBaseFilterWith(CLSID_VbiCaptureFilter, nullptr), m_device(kVbiCaptureDefaultDevice) {}

STDMETHODIMP CVbiCaptureFilter::GetClassID(CLSID* pClassID) noexcept { return CBaseFilter::GetClassID(pClassID); }

STDMETHODIMP CVbiCaptureFilter::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) noexcept {
  const HRESULT hr = CBaseFilter::GetState(dwMilliSecsTimeout, State);
  // Only a successful S_OK in Paused is rewritten. Other results, including intermediate ones,
  // pass through unchanged.
  return hr == S_OK && *State == State_Paused ? VFW_S_CANT_CUE : hr;
}

CBasePin* CVbiCaptureFilter::GetPin(int index) noexcept { return index == 0 ? &m_pin : nullptr; }

// The pin receives the device key, so it streams the source configured for this device.
HRESULT CVbiCaptureFilter::StartStreaming() noexcept { return m_pin.StartStreaming(m_device); }

void CVbiCaptureFilter::StopStreaming() noexcept { m_pin.StopStreaming(); }

STDMETHODIMP CVbiCaptureFilter::InitNew() noexcept { return S_OK; }

STDMETHODIMP CVbiCaptureFilter::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) noexcept {
  if (!pPropBag) return E_POINTER;
  VARIANT name;
  VariantInit(&name);
  // VT_BSTR asks the bag for a string value.
  V_VT(&name) = VT_BSTR;
  // A bag without a name (not a device moniker) leaves the default device.
  if (FAILED(pPropBag->Read(L"FriendlyName", &name, pErrorLog)) || V_VT(&name) != VT_BSTR) {
    VariantClear(&name);
    return S_OK;
  }
  HRESULT hr = S_OK;
  {
    // The filter lock guards the device name, which StartStreaming hands to the pin.
    std::lock_guard<std::recursive_mutex> guard(FilterLock());
    try {
      // The length comes from SysStringLen, so the copy runs the BSTR's full length, not up to its
      // first null.
      m_device.assign(V_BSTR(&name), SysStringLen(V_BSTR(&name)));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  // The BSTR is freed on both the success path and the out-of-memory path.
  VariantClear(&name);
  return hr;
}

// Settings are never written back to a bag.
STDMETHODIMP CVbiCaptureFilter::Save(IPropertyBag*, BOOL, BOOL) noexcept { return E_NOTIMPL; }
