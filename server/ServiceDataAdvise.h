// CServiceDataAdvise: the do-nothing ServiceDataAdvise class
// (IServiceDataAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

class CServiceDataAdvise final : public CAdviseSink<IServiceDataAdvise> {
 public:
  STDMETHODIMP ServiceDataUpdate(short, BYTE, BYTE, BYTE) noexcept override { return E_NOTIMPL; }
};
