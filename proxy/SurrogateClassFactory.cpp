/*
 * Acts as the class object registered for a hosted class. SetCLSID must come first, because
 * CreateInstance and MarshalInterface both use the stored class identifier to reach the in-process
 * class. When COM marshals this factory, the hosted module's own class object is marshaled in its
 * place with standard marshaling, so clients bind directly to that factory. Unmarshaling here is
 * never expected.
 */
#include "SurrogateClassFactory.h"

#include <new>

#include "ComPtr.h"
#include "GuardedBlock.h"

namespace {
constexpr char kUnit[] = "SurrogateClassFactory";
}

HRESULT CSurrogateClassFactory::Create(ISurrogateClassFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = new (std::nothrow) CSurrogateClassFactory();
  return *factory ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CSurrogateClassFactory::SetCLSID(REFCLSID rclsid) noexcept {
  m_clsid = rclsid;
  return S_OK;
}

STDMETHODIMP CSurrogateClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) noexcept {
  // The outer unknown and the requested interface pass straight through, so aggregation works only
  // as far as the hosted class supports it.
  return CoCreateInstance(m_clsid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppv);
}

STDMETHODIMP CSurrogateClassFactory::LockServer(BOOL) noexcept { return S_OK; }

STDMETHODIMP CSurrogateClassFactory::GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* pCid) noexcept {
  if (!pCid) return E_POINTER;
  *pCid = CLSID_StdMarshal;
  return S_OK;
}

STDMETHODIMP CSurrogateClassFactory::GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] { QOR_FAIL(block, E_UNEXPECTED); });
}

STDMETHODIMP CSurrogateClassFactory::MarshalInterface(IStream* pStm, REFIID riid, void*, DWORD dwDestContext,
                                                      void* pvDestContext, DWORD mshlflags) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] {
    ComPtr<IUnknown> pClassObject;
    QOR_STEP_HR(block, CoGetClassObject(m_clsid, CLSCTX_INPROC_SERVER, NULL, IID_IUnknown,
                                        reinterpret_cast<void**>(pClassObject.Receive())));
    QOR_STEP_HR(block, CoMarshalInterface(pStm, riid, pClassObject, dwDestContext, pvDestContext, mshlflags));
  });
}

STDMETHODIMP CSurrogateClassFactory::UnmarshalInterface(IStream*, REFIID, void**) noexcept {
  CGuardedBlock block(kUnit);
  return block.Run([&] { QOR_FAIL(block, E_UNEXPECTED); });
}

STDMETHODIMP CSurrogateClassFactory::ReleaseMarshalData(IStream* pStm) noexcept { return CoReleaseMarshalData(pStm); }

STDMETHODIMP CSurrogateClassFactory::DisconnectObject(DWORD) noexcept { return S_OK; }
