// CSurrogate: the program's ISurrogate.  LoadDllServer publishes a wrapping
// class factory for a hosted class; FreeSurrogate revokes every one of them
// and ends the message loop of the thread that published the first.
#pragma once

#include <windows.h>

#include <vector>

#include "ComModule.h"
#include "ComPtr.h"
#include "SingleInterfaceObject.h"
#include "lumiproxy.h"

class CSurrogate final : public CSingleInterfaceObject<ISurrogate> {
 public:
  static HRESULT Create(CSurrogate** surrogate);

  // How LoadDllServer registers class objects: REGCLS_SURROGATE unless told
  // otherwise before the first LoadDllServer.
  void SetRegistrationFlags(DWORD flags) { m_registrationFlags = flags; }

  // ISurrogate.  COM does not call the two at the same time.
  STDMETHODIMP LoadDllServer(REFCLSID rclsid) noexcept override;
  STDMETHODIMP FreeSurrogate() noexcept override;

 private:
  CSurrogate() = default;
  ~CSurrogate() override;

  struct RegisteredClassObject {
    ComPtr<IUnknown> m_pClassFactory;
    DWORD m_dwReg = 0;
  };

  DWORD m_registrationFlags = REGCLS_SURROGATE;
  std::vector<RegisteredClassObject> m_classObjects;
  DWORD m_quitThreadId = 0;  // the thread that published the first class object
  ttx::com::CModuleLock m_moduleLock;
};
