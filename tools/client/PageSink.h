// CPageSink: the client's IPageAdvise.  PageChanged queues the changed
// subpage for the client's main thread and returns at once, whatever thread
// it is called on.  NumSubPagesChanged and SubPageChanged carry nothing the
// client shows (PageChanged follows each of them).
#pragma once

#include "ClientSink.h"
#include "lumiserver.h"

class CPageSink final : public CClientSink<IPageAdvise> {
 public:
  static HRESULT Create(std::shared_ptr<CClientEvents> events, uint32_t tag, IPageAdvise** sink) {
    return CClientSink::Create<CPageSink>(std::move(events), tag, sink);
  }

  // IPageAdvise
  STDMETHODIMP PageChanged(BYTE SubPage) noexcept override;
  STDMETHODIMP NumSubPagesChanged() noexcept override;
  STDMETHODIMP SubPageChanged() noexcept override;

 private:
  friend class CClientSink<IPageAdvise>;
  using CClientSink::CClientSink;
};
