/*
 * Hosts in-process classes for COM as a surrogate. Create makes the object. Each LoadDllServer
 * wraps one class in a surrogate class factory and registers it, keeping the factory reference and
 * its cookie together. FreeSurrogate, or the destructor, revokes every registration. The first
 * thread that registers a class is remembered, so FreeSurrogate can post WM_QUIT to that thread's
 * message loop.
 */
#include "Surrogate.h"

#include <new>

#include "GuardedBlock.h"
#include "SurrogateClassFactory.h"

namespace {
constexpr char kUnit[] = "Surrogate";
}

HRESULT CSurrogate::Create(CSurrogate** surrogate) {
  if (!surrogate) return E_POINTER;
  *surrogate = new (std::nothrow) CSurrogate();
  return *surrogate ? S_OK : E_OUTOFMEMORY;
}

CSurrogate::~CSurrogate() {
  for (RegisteredClassObject& classObject : m_classObjects) CoRevokeClassObject(classObject.m_dwReg);
}

STDMETHODIMP CSurrogate::LoadDllServer(REFCLSID rclsid) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    RegisteredClassObject NewClassObject;
    ComPtr<ISurrogateClassFactory> pSurrogateClassFactory;
    QOR_STEP_HR_AS(block,
                   "CComCoClass<CSurrogateClassFactory>::CreateInstance( reinterpret_cast<IUnknown**>( "
                   "&NewClassObject.m_pClassFactory ) )",
                   CSurrogateClassFactory::Create(pSurrogateClassFactory.Receive()));
    // The vector entry keeps its own reference, so the factory stays alive while registered after
    // pSurrogateClassFactory goes out of scope.
    NewClassObject.m_pClassFactory = pSurrogateClassFactory.Get();
    QOR_STEP_HR(block, pSurrogateClassFactory->SetCLSID( rclsid ));
    QOR_STEP_HR_AS(block,
                   "CoRegisterClassObject( rclsid, NewClassObject.m_pClassFactory, CLSCTX_LOCAL_SERVER, "
                   "REGCLS_SURROGATE, &NewClassObject.m_dwReg )",
                   CoRegisterClassObject(rclsid, NewClassObject.m_pClassFactory, CLSCTX_LOCAL_SERVER,
                                         m_registrationFlags, &NewClassObject.m_dwReg));
    m_classObjects.push_back(std::move(NewClassObject));
    if (m_quitThreadId == 0) m_quitThreadId = GetCurrentThreadId();
  });
}

STDMETHODIMP CSurrogate::FreeSurrogate() noexcept {
  for (RegisteredClassObject& classObject : m_classObjects) CoRevokeClassObject(classObject.m_dwReg);
  // Clearing after revoking keeps the destructor from revoking the same cookies a second time.
  m_classObjects.clear();
  if (m_quitThreadId != 0) PostThreadMessageW(m_quitThreadId, WM_QUIT, 0, 0);
  return S_OK;
}
