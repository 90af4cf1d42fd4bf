// CSearchAdvise: the do-nothing SearchAdvise class (ISearchAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

// All four search callbacks ignore their arguments and return E_NOTIMPL, so progress, completion
// and found pages reported to this object are discarded.
class CSearchAdvise final : public CAdviseSink<ISearchAdvise> {
 public:
  STDMETHODIMP MadeProgress(int, int) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP Finished() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP FoundPage(short, BYTE, BYTE, BYTE, int, int) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ProgressInfoUnavailable() noexcept override { return E_NOTIMPL; }
};
