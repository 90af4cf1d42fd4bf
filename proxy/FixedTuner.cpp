// The fixed ITvTuner answers (see FixedTuner.h).
#include "FixedTuner.h"

#include <oleauto.h>

// Any station index reads back as 0, the only station, and SetStation ignores its argument, so the
// two always agree.
STDMETHODIMP CFixedTuner::GetStation(short* pStation) noexcept {
  if (!pStation) return E_POINTER;
  *pStation = 0;
  return S_OK;
}

STDMETHODIMP CFixedTuner::SetStation(short) noexcept { return S_OK; }

STDMETHODIMP CFixedTuner::GetNumStations(short* pNumStations) noexcept {
  if (!pNumStations) return E_POINTER;
  *pNumStations = 1;
  return S_OK;
}

// Every station index gets the same name. The caller frees the string, and a failed allocation
// leaves *pName null.
STDMETHODIMP CFixedTuner::GetStationName(short, BSTR* pName) noexcept {
  if (!pName) return E_POINTER;
  *pName = SysAllocString(m_name);
  return *pName ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CFixedTuner::GetStationValue(short, LONG* pValue) noexcept {
  if (!pValue) return E_POINTER;
  *pValue = 1;
  return S_OK;
}

STDMETHODIMP CFixedTuner::Advise(ITvTunerNotify*, DWORD*) noexcept { return S_OK; }

STDMETHODIMP CFixedTuner::Unadvise(DWORD) noexcept { return S_OK; }
