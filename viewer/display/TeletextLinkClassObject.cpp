// The class object of the OLE server class "Teletext".
#include "TeletextLinkClassObject.h"

#include <objbase.h>

#include <new>

#include "NewObject.h"
#include "TeletextOleLink.h"

namespace ttx::display {

// The nothrow new yields null instead of throwing, which Register turns into E_OUTOFMEMORY.
CTeletextLinkClassObject* CTeletextLinkClassObject::Create() { return new (std::nothrow) CTeletextLinkClassObject(); }

STDMETHODIMP CTeletextLinkClassObject::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) noexcept {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // Each instance is a new link with no container; the query hands out the interface asked for.
  return com::QueryNewObject(CTeletextOleLink::Create(nullptr), riid, ppvObject);
}

STDMETHODIMP CTeletextLinkClassObject::LockServer(BOOL fLock) noexcept {
  // The external lock is taken or dropped on this class object, and the last unlock releases it.
  return CoLockObjectExternal(static_cast<IClassFactory*>(this), fLock, TRUE);
}

HRESULT CLinkClassRegistration::Register() {
  // Revoking first makes a second Register replace the earlier registration instead of keeping
  // two.
  Revoke();
  CTeletextLinkClassObject* classObject = CTeletextLinkClassObject::Create();
  if (!classObject) return E_OUTOFMEMORY;
  const HRESULT hr = CoRegisterClassObject(kTeletextLinkClass, static_cast<IClassFactory*>(classObject),
                                           CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
  classObject->Release();  // COM holds it while registered
  // A failed registration leaves cookie 0, so Revoke then does nothing.
  if (FAILED(hr)) m_cookie = 0;
  return hr;
}

void CLinkClassRegistration::Revoke() {
  if (m_cookie == 0) return;
  CoRevokeClassObject(m_cookie);
  m_cookie = 0;
}

}  // namespace ttx::display
