// CAggregatableObject<TInterface>: the IUnknown of a COM object that offers
// TInterface and may be aggregated.  Its own (non-delegating) IUnknown is
// a member object that owns the reference count and answers QueryInterface
// through NonDelegatingQueryInterface; the IUnknown methods of TInterface
// (and of any other interface a derived class adds) go to the controlling
// unknown, which is the outer object when aggregated and that member
// otherwise.  Every object holds a module lock while it lives.
#pragma once

#include <unknwn.h>

#include <new>

#include "ComModule.h"
#include "NewObject.h"
#include "ReferenceCount.h"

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
  HRESULT QueryInner(REFIID riid, void** ppv) { return ttx::com::QueryNewObject(&m_inner, riid, ppv); }

  // The inner unknown's answer, `ppv` already cleared: IID_IUnknown (the
  // inner unknown) and TInterface, with a reference; E_NOINTERFACE
  // otherwise.  A derived class that offers more interfaces answers them
  // and hands everything else to its base.
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) noexcept {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(&m_inner);
    } else if (riid == __uuidof(TInterface)) {
      *ppv = static_cast<TInterface*>(this);
    } else {
      return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }

 private:
  class CInnerUnknown final : public IUnknown {
   public:
    explicit CInnerUnknown(CAggregatableObject& owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      return m_owner.NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_owner.m_refs.Increment(); }
    STDMETHODIMP_(ULONG) Release() noexcept override {
      const ULONG count = m_owner.m_refs.Decrement();
      if (count == 0) delete &m_owner;
      return count;
    }

   private:
    CAggregatableObject& m_owner;
  };

  ttx::com::CModuleLock m_moduleLock;
  ttx::com::CReferenceCount m_refs;
  CInnerUnknown m_inner{*this};
  IUnknown* m_outer;  // the controlling unknown: the outer object or &m_inner (not counted)
};
