// CAggregatableObject<TInterface>: the IUnknown of a COM object that offers
// one interface and may be aggregated.  Its own (non-delegating) IUnknown is
// a member object that owns the reference count and answers QueryInterface;
// the IUnknown methods of TInterface go to the controlling unknown, which is
// the outer object when aggregated and that member otherwise.  Every object
// holds a module lock while it lives.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <new>

#include "ComModule.h"

template <class TInterface>
class CAggregatableObject : public TInterface {
 public:
  CAggregatableObject(const CAggregatableObject&) = delete;
  CAggregatableObject& operator=(const CAggregatableObject&) = delete;

  // Class-table create function for TDerived (constructible from the outer
  // unknown): a new object, aggregated in `outer` when it is set (the class
  // factory then asks for IID_IUnknown only and gets the inner unknown),
  // queried for `riid`.
  template <class TDerived>
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
    TDerived* created = new (std::nothrow) TDerived(outer);
    if (!created) return E_OUTOFMEMORY;
    return created->QueryInner(riid, ppv);
  }

  // IUnknown of TInterface: the controlling unknown's.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override { return m_outer->QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_outer->AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return m_outer->Release(); }

 protected:
  explicit CAggregatableObject(IUnknown* outer) : m_outer(outer ? outer : &m_inner) {}
  virtual ~CAggregatableObject() = default;

  // Queries the new object's inner unknown for `riid`, then drops the
  // creation reference: on failure the object is gone.
  HRESULT QueryInner(REFIID riid, void** ppv) {
    const HRESULT hr = m_inner.QueryInterface(riid, ppv);
    m_inner.Release();
    return hr;
  }

 private:
  class CInnerUnknown final : public IUnknown {
   public:
    explicit CInnerUnknown(CAggregatableObject& owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
      } else if (riid == __uuidof(TInterface)) {
        *ppv = static_cast<TInterface*>(&m_owner);
      } else {
        return E_NOINTERFACE;
      }
      static_cast<IUnknown*>(*ppv)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_owner.m_refs; }
    STDMETHODIMP_(ULONG) Release() noexcept override {
      const ULONG count = --m_owner.m_refs;
      if (count == 0) delete &m_owner;
      return count;
    }

   private:
    CAggregatableObject& m_owner;
  };

  ttx::com::CModuleLock m_moduleLock;
  std::atomic<ULONG> m_refs{1};
  CInnerUnknown m_inner{*this};
  IUnknown* m_outer;  // the controlling unknown: the outer object or &m_inner (not counted)
};
