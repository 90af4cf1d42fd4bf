// The stand-alone tuner (see ExternalTuner.h).
#include "ExternalTuner.h"

#include <new>

HRESULT CExternalTuner::Create(ITvTuner** ppTuner) noexcept {
  if (!ppTuner) return E_POINTER;
  *ppTuner = new (std::nothrow) CExternalTuner();
  return *ppTuner ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CExternalTuner::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_ITvTuner) return E_NOINTERFACE;
  *ppv = static_cast<ITvTuner*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CExternalTuner::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CExternalTuner::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}
