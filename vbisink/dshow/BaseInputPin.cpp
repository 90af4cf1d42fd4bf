// The base input pin (see BaseInputPin.h).
#include "BaseInputPin.h"

#include "BaseFilter.h"

STDMETHODIMP CBaseInputPin::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  // IMemInputPin is answered here, and IPin and IUnknown go to CBasePin, which clears *ppv when it
  // refuses.
  if (riid == IID_IMemInputPin) {
    *ppv = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return CBasePin::QueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::Connect(IPin* /*pReceivePin*/, const AM_MEDIA_TYPE* /*pmt*/) noexcept {
  return E_UNEXPECTED;
}

STDMETHODIMP CBaseInputPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pConnector || !pmt) return E_POINTER;
  // Asked before the lock is taken: no call out while holding it.
  PIN_DIRECTION direction;
  HRESULT hr = pConnector->QueryDirection(&direction);
  if (FAILED(hr)) return hr;

  // The checks run in this order, so a connected pin reports VFW_E_ALREADY_CONNECTED even while
  // running; CurrentState locks the same recursive filter lock again.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_connected) return VFW_E_ALREADY_CONNECTED;
  if (m_pFilter->CurrentState() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  // Only exactly S_OK accepts the type; S_FALSE or a failure from CheckMediaType both become
  // VFW_E_TYPE_NOT_ACCEPTED.
  if (CheckMediaType(pmt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  hr = SetMediaType(pmt);
  if (FAILED(hr)) return hr;
  // A success code other than S_OK from SetMediaType is treated as a refusal as well.
  if (hr != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  m_connected = pConnector;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndOfStream() noexcept { return S_OK; }

STDMETHODIMP CBaseInputPin::BeginFlush() noexcept { return S_OK; }

STDMETHODIMP CBaseInputPin::EndFlush() noexcept { return S_OK; }

STDMETHODIMP CBaseInputPin::NewSegment(REFERENCE_TIME /*tStart*/, REFERENCE_TIME /*tStop*/,
                                       double /*dRate*/) noexcept {
  return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) noexcept {
  if (!ppAllocator) return E_POINTER;
  *ppAllocator = nullptr;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Created once and kept, so later calls hand out the same allocator until BreakConnect forgets
  // it; on failure the output stays null.
  if (!m_allocator) {
    const HRESULT hr = m_allocator.CreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
  }
  *ppAllocator = m_allocator.Get();
  (*ppAllocator)->AddRef();
  return S_OK;
}

// The pin only reads samples, so a read-only allocator is as good as any.
STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL /*bReadOnly*/) noexcept {
  if (!pAllocator) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Replaces any allocator offered earlier by GetAllocator; the read-only flag does not matter to
  // this pin.
  m_allocator = pAllocator;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*pProps*/) noexcept { return E_NOTIMPL; }

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) noexcept {
  if (!pSamples || !nSamplesProcessed) return E_POINTER;
  *nSamplesProcessed = 0;
  HRESULT hr = S_OK;
  while (*nSamplesProcessed < nSamples) {
    // For example, with three samples whose second Receive answers S_FALSE, the count stops at 1
    // and S_FALSE is returned; an nSamples of 0 gives 0 and S_OK.
    hr = Receive(pSamples[*nSamplesProcessed]);
    if (hr != S_OK) break;
    ++*nSamplesProcessed;
  }
  return hr;
}

// Reached from CBasePin::Disconnect under the lock, so the next connection starts with no
// allocator.
void CBaseInputPin::BreakConnect() noexcept { m_allocator.Release(); }
