// An outer object for aggregation tests: it answers IUnknown itself, hands
// every other request to the aggregated object's inner unknown, and counts
// its own references.  It lives on the test's stack.
#pragma once

#include <unknwn.h>

#include "StackObject.h"

namespace ttxtest {

class COuter final : public CStackObject<IUnknown> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (riid == IID_IUnknown || !inner) return CStackObject::QueryInterface(riid, ppv);
    return inner->QueryInterface(riid, ppv);
  }

  IUnknown* inner = nullptr;  // the aggregated object's own IUnknown, owned by the test
};

}  // namespace ttxtest
