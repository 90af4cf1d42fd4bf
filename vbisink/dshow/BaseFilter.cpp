// The base filter (see BaseFilter.h).
#include "BaseFilter.h"

#include <new>
#include <vector>

#include "BasePin.h"
#include "Enumerators.h"

// Only Stop, Pause and Run change m_state, always under m_lock; MoveTo runs StartStreaming only
// when leaving Stopped. IPersist and IMediaFilter are answered with the IBaseFilter pointer, and
// every other IID is left to CAggregatableObject; CBaseFilterWith answers its own interface before
// reaching this.
CBaseFilter::CBaseFilter(REFCLSID clsid, IUnknown* outer) noexcept : CAggregatableObject(outer), m_clsid(clsid) {}

// ---- IUnknown -------------------------------------------------------------------

// IPersist and IMediaFilter are the first parts of IBaseFilter's table.
HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) noexcept {
  if (riid != IID_IPersist && riid != IID_IMediaFilter) return CAggregatableObject::NonDelegatingQueryInterface(riid, ppv);
  *ppv = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

// ---- IPersist, IMediaFilter -----------------------------------------------------

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) noexcept {
  if (!pClsID) return E_POINTER;
  *pClsID = m_clsid;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // StopStreaming runs only when leaving Paused or Running, so Stop on a stopped filter just
  // answers S_OK.
  if (m_state != State_Stopped) StopStreaming();
  m_state = State_Stopped;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Pause() noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // From Running this only records Paused, without calling StartStreaming again.
  return MoveTo(State_Paused);
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME /*tStart*/) noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return MoveTo(State_Running);
}

HRESULT CBaseFilter::MoveTo(FILTER_STATE state) noexcept {
  // Only a stopped filter starts streaming; Paused to Running and Running to Paused just change
  // m_state.
  if (m_state == State_Stopped) {
    const HRESULT hr = StartStreaming();
    // m_state is assigned only after success, so a failed StartStreaming leaves the filter
    // Stopped, and the next Pause or Run tries again.
    if (FAILED(hr)) return hr;
  }
  m_state = state;
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD /*dwMilliSecsTimeout*/, FILTER_STATE* State) noexcept {
  // CurrentState takes the filter lock itself; the timeout is ignored because the filter is never
  // between states.
  if (!State) return E_POINTER;
  *State = CurrentState();
  return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A null pointer clears the clock.
  m_clock = pClock;
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) noexcept {
  if (!pClock) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  *pClock = m_clock.Get();
  // With no clock the caller gets null and S_OK; otherwise the clock comes with a reference the
  // caller releases.
  if (*pClock) (*pClock)->AddRef();
  return S_OK;
}

FILTER_STATE CBaseFilter::CurrentState() noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_state;
}

// ---- IBaseFilter ----------------------------------------------------------------

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) noexcept {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  // The pins are gathered into a snapshot, and the guard ends with the try block, so the
  // enumerator is built without the lock held.
  std::vector<ComPtr<IPin>> pins;
  try {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int n = 0; n < GetPinCount(); ++n) pins.emplace_back(static_cast<IPin*>(GetPin(n)));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return CreatePinEnumerator(std::move(pins), ppEnum);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) noexcept {
  if (!ppPin) return E_POINTER;
  *ppPin = nullptr;
  if (!Id) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  for (int n = 0; n < GetPinCount(); ++n) {
    CBasePin* pin = GetPin(n);
    // The whole id must match exactly and with the same case; if two pins share an id, the lower
    // index wins.
    if (lstrcmpW(pin->Id(), Id) == 0) {
      *ppPin = pin;
      pin->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) noexcept {
  if (!pInfo) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // lstrcpynW truncates the name to MAX_FILTER_NAME - 1 characters and always terminates the copy.
  lstrcpynW(pInfo->achName, m_name, MAX_FILTER_NAME);
  pInfo->pGraph = m_graph;
  // The caller gets a counted graph pointer to release, although the filter itself holds the graph
  // uncounted.
  if (m_graph) m_graph->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) noexcept {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Leaving a graph passes null, which forgets the graph; a null name is stored as an empty
  // string.
  m_graph = pGraph;
  lstrcpynW(m_name, pName ? pName : L"", MAX_FILTER_NAME);
  return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* pVendorInfo) noexcept {
  if (!pVendorInfo) return E_POINTER;
  *pVendorInfo = nullptr;
  return E_NOTIMPL;
}
