// CMultiInterfaceObject<TFirst, TOthers...>: the IUnknown of a COM object
// that offers one or more interfaces: free-threaded (interlocked count),
// deleted with its last reference.  Derived classes start at count 1.
//
// QueryInterface answers IID_IUnknown and the IID of each listed interface,
// with a reference; the first listed interface is the object's IUnknown
// identity, whichever interface it is asked through.  Anything else gets
// E_NOINTERFACE with the out pointer cleared.  An interface that a listed
// one derives from (IPersist under IPersistFile) is not answered: list only
// interfaces that share no base but IUnknown.
#pragma once

#include <unknwn.h>

#include "ReferenceCount.h"

template <class TFirst, class... TOthers>
class CMultiInterfaceObject : public TFirst, public TOthers... {
 public:
  CMultiInterfaceObject(const CMultiInterfaceObject&) = delete;
  CMultiInterfaceObject& operator=(const CMultiInterfaceObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = riid == IID_IUnknown ? static_cast<TFirst*>(this) : Find<TFirst, TOthers...>(riid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_refs.Increment(); }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const ULONG count = m_refs.Decrement();
    if (count == 0) delete this;
    return count;
  }

 protected:
  CMultiInterfaceObject() = default;
  virtual ~CMultiInterfaceObject() = default;

 private:
  // The listed interface whose IID is `riid`, or null.
  template <class... TInterfaces>
  void* Find(REFIID riid) noexcept {
    void* found = nullptr;
    (void)((riid == __uuidof(TInterfaces) && (found = static_cast<TInterfaces*>(this))) || ...);
    return found;
  }

  ttx::com::CReferenceCount m_refs;
};
