// lumiserver.dll: the module's entry points over its class table, with the
// standard proxy/stub of its interfaces built in.
//
// The proxy/stub (generated from interfaces/lumiserver.idl) is compiled into
// this module with its entry points renamed Prx*; the module's own entry
// points hand it what it owns: its class object (the proxy CLSID, which is
// the IID of ITeletextServer), its registration, and its say in unloading.
//
// Implementation notes:
//   - Objects of every class hold a module lock while they live, the shared
//     engine holds one more, and the class objects' LockServer adds its own
//     (base/ComModule.h); DllCanUnloadNow also asks the proxy/stub, whose
//     live proxies and stubs keep it busy.
#include <windows.h>

#include <array>

#include "BuiltInProxyStub.h"
#include "ClassFactory.h"
#include "ComModule.h"
#include "HeaderAdvise.h"
#include "LumiviewSurrogate.h"
#include "ModuleRegistration.h"
#include "PageAdvise.h"
#include "RegistryScripts.h"
#include "SearchAdvise.h"
#include "ServiceDataAdvise.h"
#include "SpecialAdvise.h"
#include "StationAdvise.h"
#include "TeletextServer.h"

namespace {

using ttx::com::ClassEntry;

const ClassEntry kClasses[] = {
    {&CLSID_lumiserver, CTeletextServer::CreateInstance, true},
    {&CLSID_HeaderAdvise, CAdviseSink<IHeaderAdvise>::CreateInstance<CHeaderAdvise>, false},
    {&CLSID_PageAdvise, CAdviseSink<IPageAdvise>::CreateInstance<CPageAdvise>, false},
    {&CLSID_SearchAdvise, CAdviseSink<ISearchAdvise>::CreateInstance<CSearchAdvise>, false},
    {&CLSID_StationAdvise, CAdviseSink<IStationAdvise>::CreateInstance<CStationAdvise>, false},
    {&CLSID_ServiceDataAdvise, CAdviseSink<IServiceDataAdvise>::CreateInstance<CServiceDataAdvise>, false},
    {&CLSID_lumiviewSurrogate, CLumiviewSurrogate::CreateInstance, false},
    {&CLSID_SpecialAdvise, CAdviseSink<ISpecialAdvise>::CreateInstance<CSpecialAdvise>, false},
};

// The scripts of the eight classes, in the order they are registered.
constexpr std::array<UINT, 8> kClassScripts = {IDR_LUMISERVER,        IDR_HEADERADVISE,  IDR_PAGEADVISE,
                                               IDR_SEARCHADVISE,      IDR_STATIONADVISE, IDR_SERVICEDATAADVISE,
                                               IDR_LUMIVIEWSURROGATE, IDR_SPECIALADVISE};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The proxy/stub keeps the module handle that its registration needs.
  return PrxDllMain(instance, reason, reserved);
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const HRESULT hr = PrxDllGetClassObject(clsid, riid, ppv);
  if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  return ttx::com::GetClassObject(kClasses, clsid, riid, ppv);
}

HRESULT WINAPI DllCanUnloadNow() {
  return PrxDllCanUnloadNow() == S_OK && ttx::com::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI DllRegisterServer() {
  const HRESULT hr = PrxDllRegisterServer();
  if (FAILED(hr)) return hr;
  return ttx::com::RegisterModuleClasses(kClassScripts, LIBID_LUMISERVERLib, true);
}

HRESULT WINAPI DllUnregisterServer() {
  PrxDllUnregisterServer();  // its result does not stop the rest
  return ttx::com::RegisterModuleClasses(kClassScripts, LIBID_LUMISERVERLib, false);
}

// Not a COM entry point: the number of server objects (class lumiserver)
// alive in this process, for the proxy program.  This is a Wine adaptation:
// Wine never calls ISurrogate::FreeSurrogate, so the hosting program must
// notice by itself that no client holds a server object any more, which it
// does by watching this count (its own server object included).
LONG WINAPI LumiServerObjectCount(void) { return CTeletextServer::LiveCount(); }

}  // extern "C"
