// The class object of the viewer's OLE server class "Teletext"
// (kTeletextLinkClass), registered with COM while a page window runs.  An
// instance it creates is a CTeletextOleLink of no page window and no
// container: applications reach real links through the running-object
// table (CTeletextOleLinkContainer), and the class exists so that the
// system knows the class of those links.
#pragma once

#include <unknwn.h>

#include "MultiInterfaceObject.h"

namespace ttx::display {

class CTeletextLinkClassObject final : public CMultiInterfaceObject<IClassFactory> {
 public:
  // At reference count 1; null when out of memory.
  static CTeletextLinkClassObject* Create();

  STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) noexcept override;
  // A lock keeps the class object itself alive (the viewer's process lives
  // as long as its window, whatever the locks).
  STDMETHODIMP LockServer(BOOL fLock) noexcept override;

 private:
  CTeletextLinkClassObject() = default;
  ~CTeletextLinkClassObject() override = default;
};

// The class object's registration with COM, for the owner's lifetime.
class CLinkClassRegistration {
 public:
  CLinkClassRegistration() = default;
  CLinkClassRegistration(const CLinkClassRegistration&) = delete;
  CLinkClassRegistration& operator=(const CLinkClassRegistration&) = delete;
  ~CLinkClassRegistration() { Revoke(); }

  // Registers a new class object for local servers, multiple use.
  HRESULT Register();
  void Revoke();

 private:
  DWORD m_cookie = 0;  // 0: not registered
};

}  // namespace ttx::display
