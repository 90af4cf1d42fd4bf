// CLumiviewSurrogate: publishes the server's class object for a host.
#include "LumiviewSurrogate.h"

#include <new>
#include <utility>

#include "NewObject.h"

HRESULT CLumiviewSurrogate::CreateInstance(IUnknown* /*outer*/, REFIID riid, void** ppv) {
  // The outer object is ignored; a failed nothrow allocation reaches QueryNewObject as null.
  return ttx::com::QueryNewObject(new (std::nothrow) CLumiviewSurrogate(), riid, ppv);
}

CLumiviewSurrogate::~CLumiviewSurrogate() { RevokeClassObjects(); }

STDMETHODIMP CLumiviewSurrogate::RegisterClassObjects(ULONG dwClsContext, ULONG /*dwFlags*/) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  // Either member still set means a registration is held; refusing keeps its cookie and its single
  // server lock.
  if (m_classObject || m_registration != kNoRegistration) return CO_E_OBJISREG;

  ComPtr<IClassFactory> classObject;
  HRESULT hr = CoGetClassObject(CLSID_lumiserver, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                                IID_IClassFactory, reinterpret_cast<void**>(classObject.Receive()));
  if (FAILED(hr)) return hr;
  // Locks the server before registering, so it stays loaded while hosts can reach the class
  // object.
  hr = classObject->LockServer(TRUE);
  if (FAILED(hr)) return hr;

  DWORD registration = kNoRegistration;
  hr = CoRegisterClassObject(CLSID_lumiserver, classObject.Get(), dwClsContext, REGCLS_MULTIPLEUSE, &registration);
  if (FAILED(hr)) {
    // Undoes the lock above so a failed call leaves the lock count unchanged.
    classObject->LockServer(FALSE);
    return hr;
  }
  m_classObject = std::move(classObject);
  m_registration = registration;
  return S_OK;
}

STDMETHODIMP CLumiviewSurrogate::RevokeClassObjects() noexcept {
  ComPtr<IClassFactory> classObject;
  DWORD registration = kNoRegistration;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Emptying both members under the lock makes a repeated or concurrent revoke find nothing to
    // undo.
    classObject = std::move(m_classObject);
    registration = std::exchange(m_registration, kNoRegistration);
  }
  // Called without the lock: revoking releases COM's reference on the class
  // object, which may run arbitrary code.
  if (classObject) classObject->LockServer(FALSE);
  // Skipped when nothing was registered, as after a failed or absent RegisterClassObjects.
  if (registration != kNoRegistration) CoRevokeClassObject(registration);
  return S_OK;
}
