// CHeaderAdvise: the do-nothing HeaderAdvise class (IHeaderAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

class CHeaderAdvise final : public CAdviseSink<IHeaderAdvise> {
 public:
  STDMETHODIMP HeaderChanged(DWORD) noexcept override { return E_NOTIMPL; }
};
