// CAdviseSink<I>: the common body of the module's six advise-sink classes
// (HeaderAdvise, PageAdvise, SearchAdvise, StationAdvise, ServiceDataAdvise,
// SpecialAdvise).  They are registered and creatable so that the type
// library's coclasses exist, but clients implement their own sinks and the
// server never creates these: every sink method of a derived class returns
// E_NOTIMPL.  This base supplies the free-threaded IUnknown (identity,
// interlocked count), the module lock an object holds while it lives, and
// the class-table create function.
#pragma once

#include <unknwn.h>

#include <new>

#include "ComModule.h"
#include "NewObject.h"
#include "SingleInterfaceObject.h"

template <class TInterface>
class CAdviseSink : public CSingleInterfaceObject<TInterface> {
 public:
  // The class-table create function of `TSink` (a class derived from this
  // one): a new object queried for `riid`.  Not aggregatable, so `outer` is
  // always null here (the class factory refuses an outer object first).
  template <class TSink>
  static HRESULT CreateInstance(IUnknown* /*outer*/, REFIID riid, void** ppv) {
    return ttx::com::QueryNewObject(new (std::nothrow) TSink(), riid, ppv);
  }

 protected:
  CAdviseSink() = default;
  virtual ~CAdviseSink() = default;

 private:
  ttx::com::CModuleLock m_moduleLock;
};
