// CExternalTuner: the stand-alone tuner lumiproxy hands to the server beside
// the dump-file source and the capture graph, whose tuning is outside the
// system: one station named "EXTERNAL" that never changes.
//
// A reference-counted, free-threaded COM object answering QueryInterface for
// IUnknown and ITvTuner only.
#pragma once

#include <windows.h>

#include "FixedTuner.h"
#include "SingleInterfaceObject.h"

class CExternalTuner final : public CFixedTuner<CSingleInterfaceObject<ITvTuner>> {
 public:
  // A new tuner at reference count 1 in *ppTuner.
  static HRESULT Create(ITvTuner** ppTuner) noexcept;

 private:
  CExternalTuner() noexcept : CFixedTuner(L"EXTERNAL") {}
  ~CExternalTuner() override = default;
};
