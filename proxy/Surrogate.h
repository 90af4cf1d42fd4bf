// CSurrogate: the program's ISurrogate.  LoadDllServer publishes a wrapping
// class factory for a hosted class; FreeSurrogate revokes every one of them
// and ends the message loop of the thread that published the first.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "ComModule.h"
#include "ComPtr.h"
#include "lumiproxy.h"

class CSurrogate final : public ISurrogate {
 public:
  static HRESULT Create(CSurrogate** surrogate);

  // How LoadDllServer registers class objects: REGCLS_SURROGATE unless told
  // otherwise before the first LoadDllServer.
  void SetRegistrationFlags(DWORD flags) { m_registrationFlags = flags; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // ISurrogate.  COM does not call the two at the same time.
  STDMETHODIMP LoadDllServer(REFCLSID rclsid) noexcept override;
  STDMETHODIMP FreeSurrogate() noexcept override;

 private:
  CSurrogate() = default;
  ~CSurrogate();

  struct RegisteredClassObject {
    ComPtr<IUnknown> m_pClassFactory;
    DWORD m_dwReg = 0;
  };

  std::atomic<ULONG> m_refs{1};
  DWORD m_registrationFlags = REGCLS_SURROGATE;
  std::vector<RegisteredClassObject> m_classObjects;
  DWORD m_quitThreadId = 0;  // the thread that published the first class object
  ttx::com::CModuleLock m_moduleLock;
};
