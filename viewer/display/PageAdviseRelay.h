// CPageAdviseRelay: the page advise sink of a live OLE link.  It holds the
// link without a reference and passes the server's calls on to it later,
// from the viewer's message loop.
//
// - The server holds a sink given to AdvisePage until UnAdvisePage.  An
//   object that unadvises only on its final release (a live OLE link) would
//   then never be released: it advises this relay instead and disconnects
//   it before it goes.
// - The server calls its page sinks while it holds its page-sink lock,
//   which UnAdvisePage takes as well.  The link's work on a change (fetching
//   the page, notifying the linking applications) makes calls of its own,
//   and COM lets other calls in while they wait; one of those may release
//   the link's last reference, and its UnAdvisePage inside the server's
//   call would wait for that lock for ever.  So the relay answers at once
//   and posts the call to a message-only window of its own.
//
// Used on the thread that created it (the viewer's apartment).  After
// Disconnect calls return S_OK and do nothing, and calls still posted are
// dropped with the window.
#pragma once

#include "MultiInterfaceObject.h"
#include "lumiserver.h"

namespace ttx::display {

class CPageAdviseRelay final : public CMultiInterfaceObject<IPageAdvise> {
 public:
  // At reference count 1 with its window, or null when either fails.
  static CPageAdviseRelay* Create(IPageAdvise& target);

  void Disconnect();

  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override;
  STDMETHODIMP NumSubPagesChanged() noexcept override;
  STDMETHODIMP SubPageChanged() noexcept override;

 private:
  enum class Call : WPARAM { PageChanged, NumSubPagesChanged, SubPageChanged };

  explicit CPageAdviseRelay(IPageAdvise& target) : m_target(&target) {}
  ~CPageAdviseRelay() override;

  HRESULT Post(Call call, BYTE subPage) const;
  void Deliver(Call call, BYTE subPage);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  IPageAdvise* m_target;  // no reference; null once disconnected
  HWND m_window = nullptr;
};

}  // namespace ttx::display
