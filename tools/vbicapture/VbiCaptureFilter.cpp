// The test video capture filter (see VbiCaptureFilter.h).
#include "VbiCaptureFilter.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <vector>

#include "EnumPins.h"
#include "VbiCaptureSettings.h"

HRESULT CVbiCaptureFilter::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (outer) return CLASS_E_NOAGGREGATION;
  CVbiCaptureFilter* filter = new (std::nothrow) CVbiCaptureFilter();
  if (!filter) return E_OUTOFMEMORY;
  const HRESULT hr = filter->QueryInterface(riid, ppv);
  filter->Release();
  return hr;
}

CVbiCaptureFilter::CVbiCaptureFilter() : m_device(kVbiCaptureDefaultDevice) {}

STDMETHODIMP CVbiCaptureFilter::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter) {
    *ppv = static_cast<IBaseFilter*>(this);
  } else if (riid == IID_IPersistPropertyBag) {
    *ppv = static_cast<IPersistPropertyBag*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVbiCaptureFilter::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CVbiCaptureFilter::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CVbiCaptureFilter::GetClassID(CLSID* pClassID) noexcept {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_VbiCaptureFilter;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::Stop() noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pin.StopStreaming();
  m_state = State_Stopped;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::Pause() noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  return PauseLocked();
}

HRESULT CVbiCaptureFilter::PauseLocked() noexcept {
  if (m_state == State_Stopped) {
    const HRESULT hr = m_pin.StartStreaming(m_device);
    if (FAILED(hr)) return hr;
  }
  m_state = State_Paused;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::Run(REFERENCE_TIME) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_state == State_Stopped) {
    const HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
  }
  m_state = State_Running;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::GetState(DWORD, FILTER_STATE* State) noexcept {
  if (!State) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  *State = m_state;
  return m_state == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

STDMETHODIMP CVbiCaptureFilter::SetSyncSource(IReferenceClock* pClock) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  m_clock = pClock;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::GetSyncSource(IReferenceClock** pClock) noexcept {
  if (!pClock) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  *pClock = m_clock;
  if (*pClock) (*pClock)->AddRef();
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::EnumPins(IEnumPins** ppEnum) noexcept {
  try {
    return CEnumPins::Create({ComPtr<IPin>(&m_pin)}, 0, ppEnum);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CVbiCaptureFilter::FindPin(LPCWSTR Id, IPin** ppPin) noexcept {
  if (!Id || !ppPin) return E_POINTER;
  if (std::wcscmp(Id, kVbiCapturePinId) != 0) {
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  *ppPin = &m_pin;
  m_pin.AddRef();
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::QueryFilterInfo(FILTER_INFO* pInfo) noexcept {
  if (!pInfo) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  const size_t length = std::min(m_name.size(), size_t{MAX_FILTER_NAME - 1});
  m_name.copy(pInfo->achName, length);
  pInfo->achName[length] = L'\0';
  pInfo->pGraph = m_graph;
  if (m_graph) m_graph->AddRef();
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  try {
    m_name = pName ? pName : L"";
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_graph = pGraph;
  return S_OK;
}

STDMETHODIMP CVbiCaptureFilter::QueryVendorInfo(LPWSTR* pVendorInfo) noexcept {
  if (pVendorInfo) *pVendorInfo = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CVbiCaptureFilter::InitNew() noexcept { return S_OK; }

STDMETHODIMP CVbiCaptureFilter::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) noexcept {
  if (!pPropBag) return E_POINTER;
  VARIANT name;
  VariantInit(&name);
  V_VT(&name) = VT_BSTR;
  // A bag without a name (not a device moniker) leaves the default device.
  if (FAILED(pPropBag->Read(L"FriendlyName", &name, pErrorLog)) || V_VT(&name) != VT_BSTR) {
    VariantClear(&name);
    return S_OK;
  }
  HRESULT hr = S_OK;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    try {
      m_device.assign(V_BSTR(&name), SysStringLen(V_BSTR(&name)));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  VariantClear(&name);
  return hr;
}

STDMETHODIMP CVbiCaptureFilter::Save(IPropertyBag*, BOOL, BOOL) noexcept { return E_NOTIMPL; }
