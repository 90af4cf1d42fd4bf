// CStationAdvise: the do-nothing StationAdvise class (IStationAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

// All three IStationAdvise callbacks ignore their arguments and return E_NOTIMPL, so
// QueryStationChange gives no answer to the query.
class CStationAdvise final : public CAdviseSink<IStationAdvise> {
 public:
  STDMETHODIMP QueryStationChange(short) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP StationChanged(short) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP StationReload() noexcept override { return E_NOTIMPL; }
};
