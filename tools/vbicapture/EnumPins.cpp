// IEnumPins over a fixed list (see EnumPins.h).
#include "EnumPins.h"

#include <new>

// The constructor copies the vector, which can throw bad_alloc, so the allocation is wrapped in
// try rather than using nothrow new.
HRESULT CEnumPins::Create(const std::vector<ComPtr<IPin>>& pins, size_t position, IEnumPins** ppEnum) noexcept {
  if (!ppEnum) return E_POINTER;
  try {
    *ppEnum = new CEnumPins(pins, position);
  } catch (const std::bad_alloc&) {
    *ppEnum = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IEnumPins) return E_NOINTERFACE;
  *ppv = static_cast<IEnumPins*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CEnumPins::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) noexcept {
  if (!ppPins) return E_POINTER;
  // As with media types, pcFetched may be null only for a request of one.
  if (cPins != 1 && !pcFetched) return E_POINTER;
  ULONG fetched = 0;
  while (fetched < cPins && m_position < m_pins.size()) {
    ppPins[fetched] = m_pins[m_position++];
    // Each pin handed out carries its own reference, which the caller must release.
    ppPins[fetched]->AddRef();
    ++fetched;
  }
  if (pcFetched) *pcFetched = fetched;
  // For example, asking for 2 pins from a one-pin list at position 0 gives 1 pin and S_FALSE.
  return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) noexcept {
  const size_t left = m_pins.size() - m_position;
  // For example, Skip(3) over 2 pins at position 0 ends at position 2 with S_FALSE.
  if (cPins > left) {
    m_position = m_pins.size();
    return S_FALSE;
  }
  m_position += cPins;
  return S_OK;
}

STDMETHODIMP CEnumPins::Reset() noexcept {
  m_position = 0;
  return S_OK;
}

// The clone copies the list and the current position, so the two enumerators advance
// independently.
STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) noexcept { return Create(m_pins, m_position, ppEnum); }
