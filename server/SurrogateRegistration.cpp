// RegisterSurrogate: scripts 109 and 108 through the registry script engine.
#include "SurrogateRegistration.h"

#include "ComModule.h"
#include "Registrar.h"
#include "RegistryScripts.h"

namespace {

// The AppID of the server class when it is hosted by a surrogate program.
constexpr wchar_t kServerAppId[] = L"{AE77B7F9-B0F6-49b0-8A82-6044B17E585E}";
constexpr wchar_t kServerClassKey[] = L"CLSID\\{AD6C8933-F31B-4F43-B5E4-0541C1452F6F}";

// Script 109, which sets (or removes) the AppID value on the server's class.
//
// Wine adaptation: Wine's registry script engine leaves named values ("val")
// alone in removal mode, where Windows removes them, so the value is removed
// here as well; on Windows it is already gone and nothing happens.
HRESULT RunClassScript(ttx::com::CRegistryScript& script, const std::wstring& ownPath, bool doRegister) {
  const HRESULT hr = script.Run(ownPath, IDR_SURROGATE_CLASS, doRegister);
  if (FAILED(hr) || doRegister) return hr;
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kServerClassKey, L"AppID");
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

HRESULT RegisterSurrogate(const std::wstring& module, const std::wstring& appClsid, bool doRegister) {
  // An empty name would make script 108 write DllSurrogate onto the AppID
  // root itself (and remove it again in removal mode).
  if (appClsid.empty()) return E_INVALIDARG;

  ttx::com::CRegistryScript script;
  HRESULT hr = script.Created();
  if (FAILED(hr)) return hr;
  const std::wstring ownPath = ttx::com::ModulePath(ttx::com::ThisModule());
  if (ownPath.empty()) return HRESULT_FROM_WIN32(GetLastError());

  // Every value is quoted for the script: a quote in a path must not end
  // the script's string early.
  hr = script.AddReplacement(L"Module", ttx::com::QuoteForScript(module));
  if (FAILED(hr)) return hr;
  if (appClsid.front() == L'{') {
    hr = script.AddReplacement(L"AppClsid", ttx::com::QuoteForScript(appClsid));
    if (FAILED(hr)) return hr;
    return RunClassScript(script, ownPath, doRegister);
  }
  hr = script.AddReplacement(L"AppClsid", kServerAppId);
  if (FAILED(hr)) return hr;
  hr = RunClassScript(script, ownPath, doRegister);
  if (FAILED(hr)) return hr;
  hr = script.AddReplacement(L"LongExe", ttx::com::QuoteForScript(appClsid));
  if (FAILED(hr)) return hr;
  return script.Run(ownPath, IDR_SURROGATE_APPID, doRegister);
}
