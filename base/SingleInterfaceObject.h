// CSingleInterfaceObject<TInterface>: the IUnknown of a COM object that
// offers one interface: free-threaded (interlocked count), one identity,
// deleted with its last reference.  Derived classes start at count 1.
#pragma once

#include <unknwn.h>

#include <atomic>

template <class TInterface>
class CSingleInterfaceObject : public TInterface {
 public:
  CSingleInterfaceObject(const CSingleInterfaceObject&) = delete;
  CSingleInterfaceObject& operator=(const CSingleInterfaceObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != __uuidof(TInterface)) return E_NOINTERFACE;
    *ppv = static_cast<TInterface*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const ULONG count = --m_refs;
    if (count == 0) delete this;
    return count;
  }

 protected:
  CSingleInterfaceObject() = default;
  virtual ~CSingleInterfaceObject() = default;

 private:
  std::atomic<ULONG> m_refs{1};
};
