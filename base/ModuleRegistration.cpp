/*
 * Registers or removes this module's classes. RunScripts opens one registrar session with MODULE
 * set to the quoted module path and runs each script, and RegisterModuleClasses follows the
 * scripts with the type library. Both public calls catch std::bad_alloc and report it as
 * E_OUTOFMEMORY.
 */
#include "ModuleRegistration.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "ComModule.h"
#include "Registrar.h"

namespace ttx::com {
namespace {

// Removes the type library's registration; one that is not there (any
// more) is no failure, so that unregistering twice succeeds.
HRESULT UnregisterTypeLibraryIfRegistered(const std::wstring& path, REFGUID libid) {
  const HRESULT hr = UnregisterTypeLibrary(path);
  if (SUCCEEDED(hr)) return hr;
  BSTR registered = nullptr;
  // A failed unregistration counts as success only when no version 1.0, neutral-locale
  // registration of the library can be found.
  if (FAILED(QueryPathOfRegTypeLib(libid, 1, 0, LOCALE_NEUTRAL, &registered))) return S_OK;
  SysFreeString(registered);
  return hr;
}

HRESULT RunScripts(const std::wstring& path, std::span<const UINT> scripts, bool doRegister) {
  CRegistryScript script;
  HRESULT hr = script.Created();
  if (FAILED(hr)) return hr;
  hr = script.AddReplacement(L"MODULE", QuoteForScript(path));
  if (FAILED(hr)) return hr;

  HRESULT first = S_OK;
  for (const UINT id : scripts) {
    hr = script.Run(path, id, doRegister);
    if (FAILED(hr)) {
      if (doRegister) return hr;
      // Removal runs every script and keeps the first failure: for failures E1 then E2 it returns
      // E1.
      if (SUCCEEDED(first)) first = hr;
    }
  }
  return first;
}

}  // namespace

HRESULT RunModuleScripts(std::span<const UINT> scripts, bool doRegister) noexcept {
  try {
    const std::wstring path = ModulePath(ThisModule());
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return RunScripts(path, scripts, doRegister);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RegisterModuleClasses(std::span<const UINT> scripts, REFGUID libid, bool doRegister) noexcept {
  try {
    const std::wstring path = ModulePath(ThisModule());
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    const HRESULT first = RunScripts(path, scripts, doRegister);
    // During removal a script failure does not stop the type library step, but the script's
    // failure is what gets returned.
    if (FAILED(first) && doRegister) return first;
    const HRESULT hr = doRegister ? RegisterTypeLibrary(path) : UnregisterTypeLibraryIfRegistered(path, libid);
    return SUCCEEDED(first) ? hr : first;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ttx::com
