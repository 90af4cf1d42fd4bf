// CPageAdvise: the do-nothing PageAdvise class (IPageAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

// All three page callbacks ignore their arguments and return E_NOTIMPL, so notifications sent to
// this object have no effect.
class CPageAdvise final : public CAdviseSink<IPageAdvise> {
 public:
  STDMETHODIMP PageChanged(BYTE) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP NumSubPagesChanged() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP SubPageChanged() noexcept override { return E_NOTIMPL; }
};
