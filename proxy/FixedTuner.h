// CFixedTuner<TObject>: the ITvTuner answers of the proxy's own tuners, which
// know one station and never change it: the stand-alone tuner CExternalTuner
// ("EXTERNAL") and the OEM source CWorldStandardTeletext ("HARNWICK").
//
// It implements the seven ITvTuner methods on top of TObject, the COM object
// base (CSingleInterfaceObject<ITvTuner>, or CMultiInterfaceObject with
// ITvTuner among its interfaces) that supplies IUnknown.  No state besides
// the name; callable from any thread.  Null out pointers are refused with
// E_POINTER.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "TvTuner.h"

template <class TObject>
class CFixedTuner : public TObject {
 public:
  // Station 0, S_OK.
  STDMETHODIMP GetStation(short* pStation) noexcept override {
    if (!pStation) return E_POINTER;
    *pStation = 0;
    return S_OK;
  }
  // S_OK; nothing changes.
  STDMETHODIMP SetStation(short) noexcept override { return S_OK; }
  // 1, S_OK.
  STDMETHODIMP GetNumStations(short* pNumStations) noexcept override {
    if (!pNumStations) return E_POINTER;
    *pNumStations = 1;
    return S_OK;
  }
  // A newly allocated string with the tuner's name for any station (the
  // caller frees it), S_OK; E_OUTOFMEMORY when it cannot be allocated.
  STDMETHODIMP GetStationName(short, BSTR* pName) noexcept override {
    if (!pName) return E_POINTER;
    *pName = SysAllocString(m_name);
    return *pName ? S_OK : E_OUTOFMEMORY;
  }
  // 1, S_OK.
  STDMETHODIMP GetStationValue(short, LONG* pValue) noexcept override {
    if (!pValue) return E_POINTER;
    *pValue = 1;
    return S_OK;
  }
  // S_OK; nothing is stored and the cookie is not written: stations never
  // change, so there is nothing to notify.
  STDMETHODIMP Advise(ITvTunerNotify*, DWORD*) noexcept override { return S_OK; }
  // S_OK.
  STDMETHODIMP Unadvise(DWORD) noexcept override { return S_OK; }

 protected:
  // `name` MUST outlive the object; a string literal does.
  explicit CFixedTuner(const wchar_t* name) noexcept : m_name(name) {}
  ~CFixedTuner() override = default;

 private:
  const wchar_t* m_name;
};
