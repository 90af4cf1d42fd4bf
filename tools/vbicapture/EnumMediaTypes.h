// IEnumMediaTypes over a pin's one preferred type.  Each type handed out is
// a new copy allocated with CoTaskMemAlloc (the caller frees its format
// block and the structure).  The enumerator holds a reference on its pin.
#pragma once

#include <dshow.h>

#include <atomic>

#include "ComPtr.h"

class CEnumMediaTypes final : public IEnumMediaTypes {
 public:
  // A new enumerator at reference count 1 in *ppEnum over the type that
  // `make` produces, positioned at `position` (0 or 1).
  static HRESULT Create(IPin* pin, HRESULT (*make)(AM_MEDIA_TYPE&), ULONG position, IEnumMediaTypes** ppEnum) noexcept;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) noexcept override;
  STDMETHODIMP Skip(ULONG cMediaTypes) noexcept override;
  STDMETHODIMP Reset() noexcept override;
  STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) noexcept override;

 private:
  CEnumMediaTypes(IPin* pin, HRESULT (*make)(AM_MEDIA_TYPE&), ULONG position)
      : m_pin(pin), m_make(make), m_position(position) {}
  ~CEnumMediaTypes() = default;

  std::atomic<ULONG> m_refs{1};
  ComPtr<IPin> m_pin;
  HRESULT (*m_make)(AM_MEDIA_TYPE&);
  std::atomic<ULONG> m_position;  // 0 before the type, 1 after it
};
