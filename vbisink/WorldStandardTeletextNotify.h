// CWorldStandardTeletextNotify (coclass WorldStandardTeletextNotify): a
// creatable consumer that takes no frames, offered to outside applications
// that need an IWorldStandardTeletextNotify to hand to a source.
#pragma once

#include "AggregatableObject.h"
#include "lumivbi.h"

class CWorldStandardTeletextNotify final : public CAggregatableObject<IWorldStandardTeletextNotify> {
 public:
  explicit CWorldStandardTeletextNotify(IUnknown* outer) : CAggregatableObject(outer) {}

  // Refuses every frame, whatever it holds.
  STDMETHODIMP TeletextData(short, BYTE (*)[42], WstStatus) noexcept override { return E_NOTIMPL; }
};
