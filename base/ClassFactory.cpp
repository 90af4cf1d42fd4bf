/*
 * Serves a module's class objects from its class table. GetClassObject matches the CLSID and wraps
 * a new factory around that entry. The factory's CreateInstance checks the aggregation rules
 * before it calls the entry's create function. The factory keeps a reference to the entry, so the
 * table must outlive it.
 */
#include "ClassFactory.h"

#include <new>

#include "ComModule.h"
#include "NewObject.h"
#include "SingleInterfaceObject.h"

namespace ttx::com {
namespace {

class CClassFactory final : public CSingleInterfaceObject<IClassFactory> {
 public:
  explicit CClassFactory(const ClassEntry& entry) : m_entry(entry) {}

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && !m_entry.aggregatable) return CLASS_E_NOAGGREGATION;
    // An aggregated object hands its outer object the inner IUnknown only.
    if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
    return m_entry.create(outer, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL lock) noexcept override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }

 private:
  const ClassEntry& m_entry;
};

}  // namespace

HRESULT GetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ClassEntry& entry : classes) {
    if (*entry.clsid != clsid) continue;
    // The first matching entry wins. A null from a failed allocation becomes E_OUTOFMEMORY.
    return QueryNewObject(new (std::nothrow) CClassFactory(entry), riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace ttx::com
