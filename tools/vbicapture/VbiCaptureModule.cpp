// vbicapture.dll: the entry points of the test video capture device (see
// VbiCaptureSettings.h).
//
// Registration is two parts: the filter class (a registry script) and its
// devices in the video input device category (IFilterMapper2, each device
// an instance named after its friendly name).  DllRegisterServer registers
// the class and the default device, DllUnregisterServer removes both (and
// goes through both steps even when the first fails, returning the first
// failure); DllInstall adds or removes one more device of the class.  The
// devices of DllInstall are not removed by DllUnregisterServer.  As with
// every COM server, the caller has joined an apartment (regsvr32 does).
#include <dshow.h>

#include <array>
#include <new>

#include "ClassFactory.h"
#include "ComModule.h"
#include "ComPtr.h"
#include "ModuleRegistration.h"
#include "VbiCaptureFilter.h"
#include "VbiCaptureResources.h"
#include "VbiCaptureSettings.h"
#include "VbiMediaType.h"  // the kernel-streaming GUIDs

namespace {

const ttx::com::ClassEntry kClasses[] = {
    {&CLSID_VbiCaptureFilter, CVbiCaptureFilter::CreateInstance, false},
};

constexpr std::array<UINT, 1> kClassScripts = {IDR_VBICAPTURE};

HRESULT RegisterClass(bool doRegister) { return ttx::com::RunModuleScripts(kClassScripts, doRegister); }

// The device `name` in the video input category: one output pin of the raw
// VBI type.  Unregistering a device that is not there is no failure.
HRESULT RegisterDevice(const wchar_t* name, bool doRegister) {
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = mapper.CreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  if (!doRegister) {
    hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, name, CLSID_VbiCaptureFilter);
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
  }
  const REGPINTYPES type = {&KSDATAFORMAT_TYPE_VBI, &KSDATAFORMAT_SUBTYPE_RAW8};
  REGFILTERPINS2 pin{};
  pin.dwFlags = REG_PINFLAG_B_OUTPUT;
  pin.cInstances = 1;
  pin.nMediaTypes = 1;
  pin.lpMediaType = &type;
  pin.clsPinCategory = &PIN_CATEGORY_VBI;
  REGFILTER2 filter{};
  filter.dwVersion = 2;
  filter.dwMerit = MERIT_DO_NOT_USE;
  filter.cPins2 = 1;
  filter.rgPins2 = &pin;
  return mapper->RegisterFilter(CLSID_VbiCaptureFilter, name, nullptr, &CLSID_VideoInputDeviceCategory, name,
                                &filter);
}

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return ttx::com::GetClassObject(kClasses, clsid, riid, ppv);
}

HRESULT WINAPI DllCanUnloadNow() { return ttx::com::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
  try {
    const HRESULT hr = RegisterClass(true);
    return SUCCEEDED(hr) ? RegisterDevice(kVbiCaptureDefaultDevice, true) : hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT WINAPI DllUnregisterServer() {
  try {
    const HRESULT device = RegisterDevice(kVbiCaptureDefaultDevice, false);
    const HRESULT hr = RegisterClass(false);
    return FAILED(device) ? device : hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Adds (bInstall) or removes the device named `pszCmdLine` ("regsvr32 /n
// /i:NAME vbicapture.dll"); E_INVALIDARG without a name.
HRESULT WINAPI DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
  if (!pszCmdLine || !*pszCmdLine) return E_INVALIDARG;
  return RegisterDevice(pszCmdLine, bInstall != FALSE);
}

}  // extern "C"
