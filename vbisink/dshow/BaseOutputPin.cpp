// The base output pin (see BaseOutputPin.h).
#include "BaseOutputPin.h"

#include <algorithm>
#include <cstring>

#include "BaseFilter.h"

namespace {

// Whether `type` fits the partial type `partial` given to Connect.
bool FitsPartialType(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial) noexcept {
  // GUID_NULL in the partial type acts as a wildcard for that GUID.
  const auto fits = [](const GUID& given, const GUID& ours) { return given == GUID_NULL || given == ours; };
  if (!fits(partial.majortype, type.majortype) || !fits(partial.subtype, type.subtype) ||
      !fits(partial.formattype, type.formattype)) {
    return false;
  }
  // A partial type with no format block fits any format; otherwise both the size and the bytes
  // must match, so a 16-byte partial block fits only a type whose 16 bytes are the same.
  if (partial.cbFormat == 0) return true;
  return partial.pbFormat && partial.cbFormat == type.cbFormat &&
         std::memcmp(partial.pbFormat, type.pbFormat, type.cbFormat) == 0;
}

}  // namespace

STDMETHODIMP CBaseOutputPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) noexcept {
  if (!pReceivePin) return E_POINTER;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_connected) return VFW_E_ALREADY_CONNECTED;
  if (m_pFilter->CurrentState() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = VFW_E_TYPE_NOT_ACCEPTED;
  // Positions are tried from 0 until GetMediaType returns a success other than S_OK, and a failure
  // ends Connect with that code.
  for (int position = 0;; ++position) {
    CMediaType type;
    const HRESULT found = GetMediaType(position, &type);
    if (FAILED(found)) return found;
    if (found != S_OK) break;
    if ((pmt && !FitsPartialType(type.Get(), *pmt)) || CheckMediaType(&type.Get()) != S_OK) continue;
    hr = AttemptConnection(pReceivePin, type.Get());
    // hr keeps the last receiving pin's refusal; if no type fitted, it stays
    // VFW_E_TYPE_NOT_ACCEPTED.
    if (SUCCEEDED(hr)) break;
  }
  return hr;
}

HRESULT CBaseOutputPin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& type) noexcept {
  // The type is stored before it is proposed, and m_mt.Clear drops it again on any failure below.
  HRESULT hr = SetMediaType(&type);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  hr = receivePin->ReceiveConnection(this, &type);
  if (SUCCEEDED(hr)) {
    hr = DecideAllocator(receivePin);
    // The receiver has already accepted the connection, so it is told to disconnect before this
    // pin undoes its own side.
    if (FAILED(hr)) receivePin->Disconnect();
  }
  if (FAILED(hr)) {
    BreakConnect();
    m_mt.Clear();
    return hr;
  }
  // Set last, so the pin counts as connected only after the allocator has been agreed.
  m_connected = receivePin;
  return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IPin* receivePin) noexcept {
  HRESULT hr = receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(m_input.Receive()));
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES wanted{};
  // Most input pins state no requirements (E_NOTIMPL).
  if (FAILED(m_input->GetAllocatorRequirements(&wanted))) wanted = ALLOCATOR_PROPERTIES{};
  DecideBufferSize(&wanted);
  // A zero alignment, whether from the input pin or from DecideBufferSize, becomes 1.
  wanted.cbAlign = std::max(wanted.cbAlign, 1L);
  // The input pin's own allocator is preferred; when it has none, or it fails to take the
  // properties, a new memory allocator is tried instead.
  if (SUCCEEDED(m_input->GetAllocator(m_allocator.Receive())) && SUCCEEDED(OfferAllocator(m_allocator, wanted))) {
    return S_OK;
  }
  hr = m_allocator.CreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = OfferAllocator(m_allocator, wanted);
  return hr;
}

HRESULT CBaseOutputPin::OfferAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES wanted) noexcept {
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  // The actual properties are not checked, and FALSE tells the input pin that the samples are not
  // read-only.
  return m_input->NotifyAllocator(allocator, FALSE);
}

void CBaseOutputPin::BreakConnect() noexcept {
  if (m_allocator) m_allocator->Decommit();
  m_allocator.Release();
  m_input.Release();
}

STDMETHODIMP CBaseOutputPin::ReceiveConnection(IPin* /*pConnector*/, const AM_MEDIA_TYPE* /*pmt*/) noexcept {
  // Output pins start connections, so they never receive one.
  return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndOfStream() noexcept { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::BeginFlush() noexcept { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::EndFlush() noexcept { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::NewSegment(REFERENCE_TIME /*tStart*/, REFERENCE_TIME /*tStop*/,
                                        double /*dRate*/) noexcept {
  return E_UNEXPECTED;
}
