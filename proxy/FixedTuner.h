// CFixedTuner: the ITvTuner answers of the proxy's own tuners, which know one
// station and never change it: the stand-alone tuner CExternalTuner
// ("EXTERNAL") and the OEM source CWorldStandardTeletext ("HARNWICK").
//
// It implements the seven ITvTuner methods and leaves IUnknown to the COM
// object that derives from it.  No state besides the name; callable from any
// thread.
#pragma once

#include <windows.h>

#include "TvTuner.h"

class CFixedTuner : public ITvTuner {
 public:
  // Station 0, S_OK.
  STDMETHODIMP GetStation(short* pStation) noexcept override;
  // S_OK; nothing changes.
  STDMETHODIMP SetStation(short Station) noexcept override;
  // 1, S_OK.
  STDMETHODIMP GetNumStations(short* pNumStations) noexcept override;
  // A newly allocated string with the tuner's name for any station (the
  // caller frees it), S_OK; E_OUTOFMEMORY when it cannot be allocated.
  STDMETHODIMP GetStationName(short Station, BSTR* pName) noexcept override;
  // 1, S_OK.
  STDMETHODIMP GetStationValue(short Station, LONG* pValue) noexcept override;
  // S_OK; nothing is stored and the cookie is not written: stations never
  // change, so there is nothing to notify.
  STDMETHODIMP Advise(ITvTunerNotify* pNotify, DWORD* pdwCookie) noexcept override;
  // S_OK.
  STDMETHODIMP Unadvise(DWORD dwCookie) noexcept override;

  // Null out pointers are refused with E_POINTER.

 protected:
  // `name` MUST outlive the object; a string literal does.
  explicit CFixedTuner(const wchar_t* name) noexcept : m_name(name) {}
  virtual ~CFixedTuner() = default;

 private:
  const wchar_t* m_name;
};
