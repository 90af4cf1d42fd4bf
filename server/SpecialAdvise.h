// CSpecialAdvise: the do-nothing SpecialAdvise class (ISpecialAdvise).
#pragma once

#include "AdviseSink.h"
#include "lumiserver.h"

// Each of its three ISpecialAdvise callbacks ignores its arguments and returns E_NOTIMPL, and
// noexcept keeps any of them from throwing into the COM caller.
class CSpecialAdvise final : public CAdviseSink<ISpecialAdvise> {
 public:
  STDMETHODIMP EPGPage(short, BYTE, BYTE, BYTE, BYTE, BYTE) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP SubtitlePage(short, BYTE, BYTE, BYTE) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP NewsflashPage(short, BYTE, BYTE, BYTE) noexcept override { return E_NOTIMPL; }
};
