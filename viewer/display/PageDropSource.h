// CPageDropSource: the drop source of a selection dragged out of the page
// window.  The drag drops when the left button is let go and is cancelled
// by Escape; the system's cursors show the effect.
#pragma once

#include <oleidl.h>

#include "SingleInterfaceObject.h"

namespace ttx::display {

class CPageDropSource final : public CSingleInterfaceObject<IDropSource> {
 public:
  // A new drop source at reference count 1, or null when out of memory.
  static CPageDropSource* Create();

  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) noexcept override;
  STDMETHODIMP GiveFeedback(DWORD effect) noexcept override;

 private:
  CPageDropSource() = default;
  ~CPageDropSource() override = default;
};

}  // namespace ttx::display
