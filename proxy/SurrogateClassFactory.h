// CSurrogateClassFactory: the class object the surrogate registers for a
// hosted class.  It creates the real object in this process, and when COM
// marshals it to a client it marshals the hosted module's own class object
// instead, so the client talks to the real class factory living here.
#pragma once

#include <windows.h>

#include "ComModule.h"
#include "MultiInterfaceObject.h"
#include "lumiproxy.h"

class CSurrogateClassFactory final
    : public CMultiInterfaceObject<IClassFactory, ISurrogateClassFactory, IMarshal> {
 public:
  static HRESULT Create(ISurrogateClassFactory** factory);

  // ISurrogateClassFactory
  STDMETHODIMP SetCLSID(REFCLSID rclsid) noexcept override;

  // IClassFactory
  STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP LockServer(BOOL fLock) noexcept override;

  // IMarshal
  STDMETHODIMP GetUnmarshalClass(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext, DWORD mshlflags,
                                 CLSID* pCid) noexcept override;
  STDMETHODIMP GetMarshalSizeMax(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext, DWORD mshlflags,
                                 DWORD* pSize) noexcept override;
  STDMETHODIMP MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext,
                                DWORD mshlflags) noexcept override;
  STDMETHODIMP UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP ReleaseMarshalData(IStream* pStm) noexcept override;
  STDMETHODIMP DisconnectObject(DWORD dwReserved) noexcept override;

 private:
  CSurrogateClassFactory() = default;
  ~CSurrogateClassFactory() override = default;

  CLSID m_clsid = CLSID_NULL;
  ttx::com::CModuleLock m_moduleLock;
};
