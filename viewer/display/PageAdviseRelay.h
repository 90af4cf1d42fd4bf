// CPageAdviseRelay: a page advise sink that passes the server's calls on
// to an object that does not want the server to hold it.
//
// A sink given to AdvisePage is held by the server until UnAdvisePage.  An
// object that unadvises only on its final release (a live OLE link) would
// then never be released: it advises this relay instead, which holds it
// without a reference, and disconnects the relay before it goes.  Calls
// after Disconnect return S_OK and do nothing.  Used on the thread of the
// object it serves (the viewer's apartment), so the target needs no lock.
#pragma once

#include "MultiInterfaceObject.h"
#include "lumiserver.h"

namespace ttx::display {

class CPageAdviseRelay final : public CMultiInterfaceObject<IPageAdvise> {
 public:
  // At reference count 1, passing calls to `target`.
  static CPageAdviseRelay* Create(IPageAdvise& target);

  void Disconnect() { m_target = nullptr; }

  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override;
  STDMETHODIMP NumSubPagesChanged() noexcept override;
  STDMETHODIMP SubPageChanged() noexcept override;

 private:
  explicit CPageAdviseRelay(IPageAdvise& target) : m_target(&target) {}
  ~CPageAdviseRelay() override = default;

  IPageAdvise* m_target;  // no reference; null once disconnected
};

}  // namespace ttx::display
