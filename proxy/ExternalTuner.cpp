// The stand-alone tuner (see ExternalTuner.h).
#include "ExternalTuner.h"

#include <new>

HRESULT CExternalTuner::Create(ITvTuner** ppTuner) noexcept {
  if (!ppTuner) return E_POINTER;
  *ppTuner = new (std::nothrow) CExternalTuner();
  return *ppTuner ? S_OK : E_OUTOFMEMORY;
}
