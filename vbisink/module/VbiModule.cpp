// lumivbi.ax: the entry points of the DirectShow filter library over its
// three classes, with the standard proxy/stub of the source interfaces built
// in.
//
// Class objects are asked in a fixed order: the proxy/stub (its class object
// is the proxy CLSID, the IID of IWorldStandardTeletextNotify), the filter,
// then the Bt8x8 source and the do-nothing notify object.  Registration
// goes through the same three groups: the proxy/stub, the filter (its class
// key, then its DirectShow registration), and the two classes with their
// ProgIDs and the type library.
#include <windows.h>
#include <dshow.h>
#include <ksmedia.h>

#include <array>

#include "Bt8x8WorldStandardTeletext.h"
#include "BuiltInProxyStub.h"
#include "ClassFactory.h"
#include "ComModule.h"
#include "ComPtr.h"
#include "GlobalInterfacePtr.h"
#include "ModuleRegistration.h"
#include "VbiResources.h"
#include "VbiSink.h"
#include "WorldStandardTeletextNotify.h"

namespace {

using ttx::com::ClassEntry;

// The filter is created through the filter library's own factory, which
// allows aggregation.
const ClassEntry kFilterClasses[] = {
    {&CLSID_VelmorVbiSink, CVbiSinkFilter::CreateInstance, true},
};

const ClassEntry kClasses[] = {
    {&CLSID_VelmorBt8x8WorldStandardTeletext, CBt8x8WorldStandardTeletext::CreateInstance, true},
    {&CLSID_WorldStandardTeletextNotify,
     CAggregatableObject<IWorldStandardTeletextNotify>::CreateInstance<CWorldStandardTeletextNotify>, true},
};

constexpr std::array<UINT, 1> kFilterScripts = {IDR_VBISINKFILTER};
constexpr std::array<UINT, 2> kClassScripts = {IDR_BT8X8SOURCE, IDR_NOTIFY};

constexpr wchar_t kFilterName[] = L"Velmor VBI Sink";
constexpr wchar_t kRegisteredPinName[] = L"VBI";

// The filter's DirectShow registration: preferred merit, one input pin
// "VBI" that takes any VBI subtype.  The live pin is named "Input".
HRESULT RegisterWithFilterMapper(bool doRegister) {
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = mapper.CreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  if (!doRegister) return mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_VelmorVbiSink);

  static const REGPINTYPES kVbiAnySubtype = {&KSDATAFORMAT_TYPE_VBI, &GUID_NULL};
  REGFILTERPINS pin = {};
  pin.strName = const_cast<LPWSTR>(kRegisteredPinName);
  pin.bRendered = FALSE;
  pin.bOutput = FALSE;
  pin.bZero = FALSE;
  pin.bMany = FALSE;
  pin.clsConnectsToFilter = &GUID_NULL;
  pin.strConnectsToPin = const_cast<LPWSTR>(kRegisteredPinName);
  pin.nMediaTypes = 1;
  pin.lpMediaType = &kVbiAnySubtype;
  REGFILTER2 filter = {};
  filter.dwVersion = 1;
  filter.dwMerit = MERIT_PREFERRED;
  filter.cPins = 1;
  filter.rgPins = &pin;
  return mapper->RegisterFilter(CLSID_VelmorVbiSink, kFilterName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                &filter);
}

HRESULT RegisterFilter() {
  const HRESULT hr = ttx::com::RunModuleScripts(kFilterScripts, true);
  if (FAILED(hr)) return hr;
  return RegisterWithFilterMapper(true);
}

// The DirectShow registration goes first, so that no filter entry outlives
// the class key it names.
HRESULT UnregisterFilter() {
  const HRESULT mapped = RegisterWithFilterMapper(false);
  const HRESULT keys = ttx::com::RunModuleScripts(kFilterScripts, false);
  return FAILED(mapped) ? mapped : keys;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The table is released on FreeLibrary only: at process exit (reserved
  // set) COM may be gone already.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseGlobalInterfaceTable();
  // The proxy/stub keeps the module handle that its registration needs.
  return PrxDllMain(instance, reason, reserved);
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  HRESULT hr = PrxDllGetClassObject(clsid, riid, ppv);
  if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  hr = ttx::com::GetClassObject(kFilterClasses, clsid, riid, ppv);
  if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  return ttx::com::GetClassObject(kClasses, clsid, riid, ppv);
}

HRESULT WINAPI DllCanUnloadNow() {
  return PrxDllCanUnloadNow() == S_OK && ttx::com::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI DllRegisterServer() {
  HRESULT hr = PrxDllRegisterServer();
  if (FAILED(hr)) return hr;
  hr = RegisterFilter();
  if (FAILED(hr)) return hr;
  return ttx::com::RegisterModuleClasses(kClassScripts, LIBID_VELMORVBISINKLib, true);
}

HRESULT WINAPI DllUnregisterServer() {
  // Only the last group's result counts.
  PrxDllUnregisterServer();
  UnregisterFilter();
  return ttx::com::RegisterModuleClasses(kClassScripts, LIBID_VELMORVBISINKLib, false);
}

}  // extern "C"
