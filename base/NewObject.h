// QueryNewObject: the last step of every create function.  A new object
// comes from `new (std::nothrow)` at reference count 1; the caller gets the
// interface it asked for, and the creation reference is dropped either way,
// so that an object whose QueryInterface fails is gone again.
#pragma once

#include <unknwn.h>

namespace ttx::com {

// `created` MAY be null (allocation failed): E_OUTOFMEMORY.  Otherwise the
// result of its QueryInterface for `riid`.
template <class TObject>
HRESULT QueryNewObject(TObject* created, REFIID riid, void** ppv) {
  if (!created) {
    if (ppv) *ppv = nullptr;
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = created->QueryInterface(riid, ppv);
  created->Release();
  return hr;
}

}  // namespace ttx::com
