// The class objects of a module, driven by one const table of classes: each
// entry names a CLSID and the function that creates an instance.  The
// factory enforces the aggregation rule before the create function runs.
#pragma once

#include <unknwn.h>

#include <span>

namespace ttx::com {

struct ClassEntry {
  const CLSID* clsid;
  // Creates an instance, aggregated when `outer` is set (only called with
  // `outer` for aggregatable classes, and then with IID_IUnknown), and
  // queries it for `riid` into `ppv`.
  HRESULT (*create)(IUnknown* outer, REFIID riid, void** ppv);
  bool aggregatable;
};

// DllGetClassObject over `classes`: CLASS_E_CLASSNOTAVAILABLE for a CLSID
// not in the table.
HRESULT GetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace ttx::com
