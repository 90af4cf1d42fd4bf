// IEnumPins over a fixed list of pins.  The enumerator holds a reference on
// every pin (and so, through the pins, on their filter) while it lives.
#pragma once

#include <dshow.h>

#include <atomic>
#include <vector>

#include "ComPtr.h"

class CEnumPins final : public IEnumPins {
 public:
  // A new enumerator at reference count 1 in *ppEnum, positioned before
  // `pins[position]`.
  static HRESULT Create(const std::vector<ComPtr<IPin>>& pins, size_t position, IEnumPins** ppEnum) noexcept;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) noexcept override;
  STDMETHODIMP Skip(ULONG cPins) noexcept override;
  STDMETHODIMP Reset() noexcept override;
  STDMETHODIMP Clone(IEnumPins** ppEnum) noexcept override;

 private:
  CEnumPins(const std::vector<ComPtr<IPin>>& pins, size_t position) : m_pins(pins), m_position(position) {}
  ~CEnumPins() = default;

  std::atomic<ULONG> m_refs{1};
  const std::vector<ComPtr<IPin>> m_pins;
  std::atomic<size_t> m_position;  // next pin to hand out
};
