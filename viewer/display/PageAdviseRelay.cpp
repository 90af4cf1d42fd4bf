// The page advise relay.
#include "PageAdviseRelay.h"

#include <new>

namespace ttx::display {

CPageAdviseRelay* CPageAdviseRelay::Create(IPageAdvise& target) { return new (std::nothrow) CPageAdviseRelay(target); }

STDMETHODIMP CPageAdviseRelay::PageChanged(BYTE SubPage) noexcept {
  return m_target ? m_target->PageChanged(SubPage) : S_OK;
}

STDMETHODIMP CPageAdviseRelay::NumSubPagesChanged() noexcept {
  return m_target ? m_target->NumSubPagesChanged() : S_OK;
}

STDMETHODIMP CPageAdviseRelay::SubPageChanged() noexcept { return m_target ? m_target->SubPageChanged() : S_OK; }

}  // namespace ttx::display
