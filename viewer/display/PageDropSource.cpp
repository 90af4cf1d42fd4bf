/*
 * Ends a drag on Escape by cancelling, or on release of the left button by dropping, and otherwise
 * lets it go on.
 */
#include "PageDropSource.h"

#include <new>

namespace ttx::display {

CPageDropSource* CPageDropSource::Create() { return new (std::nothrow) CPageDropSource(); }

STDMETHODIMP CPageDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) noexcept {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if ((keyState & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
  return S_OK;
}

STDMETHODIMP CPageDropSource::GiveFeedback(DWORD) noexcept { return DRAGDROP_S_USEDEFAULTCURSORS; }

}  // namespace ttx::display
