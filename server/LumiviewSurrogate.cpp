// CLumiviewSurrogate: publishes the server's class object for a host.
#include "LumiviewSurrogate.h"

#include <new>
#include <utility>

HRESULT CLumiviewSurrogate::CreateInstance(IUnknown* /*outer*/, REFIID riid, void** ppv) {
  CLumiviewSurrogate* surrogate = new (std::nothrow) CLumiviewSurrogate();
  if (!surrogate) return E_OUTOFMEMORY;
  const HRESULT hr = surrogate->QueryInterface(riid, ppv);
  surrogate->Release();
  return hr;
}

CLumiviewSurrogate::~CLumiviewSurrogate() { RevokeClassObjects(); }

STDMETHODIMP CLumiviewSurrogate::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_ITeletextSurrogate) return E_NOINTERFACE;
  *ppv = static_cast<ITeletextSurrogate*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CLumiviewSurrogate::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CLumiviewSurrogate::Release() noexcept {
  const ULONG count = --m_refs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CLumiviewSurrogate::RegisterClassObjects(ULONG dwClsContext, ULONG /*dwFlags*/) noexcept {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_classObject || m_registration != kNoRegistration) return CO_E_OBJISREG;

  ComPtr<IClassFactory> classObject;
  HRESULT hr = CoGetClassObject(CLSID_lumiserver, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                                IID_IClassFactory, reinterpret_cast<void**>(classObject.Receive()));
  if (FAILED(hr)) return hr;
  hr = classObject->LockServer(TRUE);
  if (FAILED(hr)) return hr;

  DWORD registration = kNoRegistration;
  hr = CoRegisterClassObject(CLSID_lumiserver, classObject.Get(), dwClsContext, REGCLS_MULTIPLEUSE, &registration);
  if (FAILED(hr)) {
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
    classObject = std::move(m_classObject);
    registration = std::exchange(m_registration, kNoRegistration);
  }
  // Called without the lock: revoking releases COM's reference on the class
  // object, which may run arbitrary code.
  if (classObject) classObject->LockServer(FALSE);
  if (registration != kNoRegistration) CoRevokeClassObject(registration);
  return S_OK;
}
