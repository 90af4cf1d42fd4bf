// CHeaderSink: the client's IHeaderAdvise.  HeaderChanged queues the change
// for the client's main thread, which reads the row itself with
// GetHeaderRow, and returns at once.
#pragma once

#include "ClientSink.h"
#include "lumiserver.h"

class CHeaderSink final : public CClientSink<IHeaderAdvise> {
 public:
  static HRESULT Create(std::shared_ptr<CClientEvents> events, uint32_t tag, IHeaderAdvise** sink) {
    return CClientSink::Create<CHeaderSink>(std::move(events), tag, sink);
  }

  // IHeaderAdvise
  STDMETHODIMP HeaderChanged(DWORD dwConnection) noexcept override;

 private:
  friend class CClientSink<IHeaderAdvise>;
  using CClientSink::CClientSink;
};
