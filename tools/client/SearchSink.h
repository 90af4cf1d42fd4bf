// CSearchSink: the client's ISearchAdvise.  FoundPage and Finished queue
// the event for the client's main thread and return at once (they come on
// the server's search thread).  Progress is not shown.
#pragma once

#include "ClientSink.h"
#include "lumiserver.h"

class CSearchSink final : public CClientSink<ISearchAdvise> {
 public:
  static HRESULT Create(std::shared_ptr<CClientEvents> events, uint32_t tag, ISearchAdvise** sink) {
    return CClientSink::Create<CSearchSink>(std::move(events), tag, sink);
  }

  // ISearchAdvise
  STDMETHODIMP MadeProgress(int iProgress, int iTotal) noexcept override;
  STDMETHODIMP Finished() noexcept override;
  STDMETHODIMP FoundPage(short Channel, BYTE Magazine, BYTE Page, BYTE SubPage, int iPos,
                         int iLength) noexcept override;
  STDMETHODIMP ProgressInfoUnavailable() noexcept override;

 private:
  friend class CClientSink<ISearchAdvise>;
  using CClientSink::CClientSink;
};
