// CLumiviewSurrogate: the lumiviewSurrogate class (ITeletextSurrogate).
//
// Offered to outside hosting programs that want to publish the server class
// from their own process: RegisterClassObjects gets the server's class
// object through COM, locks it and registers it under the server's CLSID;
// RevokeClassObjects undoes both.  The proxy program of this system does not
// use it (it publishes the server through its own surrogate object).
//
// Decisions where the design leaves a choice:
//   - RegisterClassObjects while a registration is held fails with
//     CO_E_OBJISREG and changes nothing (a second registration would lose
//     the first cookie and keep its lock for ever).
//   - Destroying the object revokes a registration still held, so a host
//     that forgets RevokeClassObjects does not pin the module.
#pragma once

#include <windows.h>

#include <mutex>

#include "ComModule.h"
#include "ComPtr.h"
#include "SingleInterfaceObject.h"
#include "lumiserver.h"

class CLumiviewSurrogate final : public CSingleInterfaceObject<ITeletextSurrogate> {
 public:
  // Class-table create function; not aggregatable.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

  // ITeletextSurrogate.  `dwFlags` is not used: the registration is always
  // REGCLS_MULTIPLEUSE.
  STDMETHODIMP RegisterClassObjects(ULONG dwClsContext, ULONG dwFlags) noexcept override;
  STDMETHODIMP RevokeClassObjects() noexcept override;

 private:
  static constexpr DWORD kNoRegistration = 0xFFFFFFFF;

  CLumiviewSurrogate() = default;
  ~CLumiviewSurrogate() override;

  ttx::com::CModuleLock m_moduleLock;

  std::mutex m_lock;  // guards the two below
  ComPtr<IClassFactory> m_classObject;  // locked with LockServer(TRUE) while held
  DWORD m_registration = kNoRegistration;
};
