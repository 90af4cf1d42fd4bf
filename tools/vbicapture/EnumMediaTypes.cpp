// IEnumMediaTypes over one type (see EnumMediaTypes.h).
#include "EnumMediaTypes.h"

#include <new>

namespace {

constexpr ULONG kTypeCount = 1;

}  // namespace

// The position is passed through so that Clone keeps its place.
HRESULT CEnumMediaTypes::Create(IPin* pin, HRESULT (*make)(AM_MEDIA_TYPE&), ULONG position,
                                IEnumMediaTypes** ppEnum) noexcept {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new (std::nothrow) CEnumMediaTypes(pin, make, position);
  return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only IUnknown and IEnumMediaTypes are answered.
  if (riid != IID_IUnknown && riid != IID_IEnumMediaTypes) return E_NOINTERFACE;
  *ppv = static_cast<IEnumMediaTypes*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() noexcept {
  // The count comes from the decrement itself; after delete this, no member may be read.
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) noexcept {
  if (!ppMediaTypes) return E_POINTER;
  // COM allows a null pcFetched only when exactly one type is asked for.
  if (cMediaTypes != 1 && !pcFetched) return E_POINTER;
  ULONG fetched = 0;
  // At most kTypeCount types are handed out per pass. For example, asking for 3 from position 0
  // gives 1 type and S_FALSE.
  while (fetched < cMediaTypes && m_position < kTypeCount) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    // m_make fills the freshly allocated structure. On failure the caller's slot is not written
    // and the position stays put.
    const HRESULT hr = mt ? m_make(*mt) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      // Only the first type can fail: with one type nothing was fetched before.
      CoTaskMemFree(mt);
      if (pcFetched) *pcFetched = 0;
      return hr;
    }
    ppMediaTypes[fetched++] = mt;
    ++m_position;
  }
  if (pcFetched) *pcFetched = fetched;
  return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) noexcept {
  // For example, Skip(2) from position 0 finds left = 1, ends at position 1 and returns S_FALSE.
  const ULONG left = kTypeCount - m_position;
  if (cMediaTypes > left) {
    m_position = kTypeCount;
    return S_FALSE;
  }
  m_position += cMediaTypes;
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() noexcept {
  m_position = 0;
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) noexcept {
  // The clone shares the pin and the maker and starts at the current position, then moves on its
  // own.
  return Create(m_pin, m_make, m_position, ppEnum);
}
