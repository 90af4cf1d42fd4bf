// An outer object for aggregation tests: it answers IUnknown itself, hands
// every other request to the aggregated object's inner unknown, and counts
// its own references.  It lives on the test's stack.
#pragma once

#include <unknwn.h>

#include <atomic>

namespace ttxtest {

class COuter final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return --refs; }

  std::atomic<ULONG> refs{1};
  IUnknown* inner = nullptr;  // the aggregated object's own IUnknown, owned by the test
};

}  // namespace ttxtest
