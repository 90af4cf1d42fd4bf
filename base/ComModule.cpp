/*
 * Keeps the module's lock count in one atomic counter, which LockModule and UnlockModule change
 * and ModuleLockCount reads. Also finds this module's handle and file path, and registers or
 * removes a type library by loading it from its file.
 */
#include "ComModule.h"

#include <oleauto.h>

#include <atomic>
#include <vector>

namespace ttx::com {
namespace {

std::atomic<LONG> g_locks{0};

}  // namespace

void LockModule() { ++g_locks; }
void UnlockModule() { --g_locks; }
LONG ModuleLockCount() { return g_locks.load(); }

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // The address of this function identifies the module that contains it. The unchanged-refcount
  // flag takes no extra reference, so nothing needs freeing.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring ModulePath(HMODULE module) {
  // Long paths: grow until the name fits (GetModuleFileNameW truncates silently).
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    // A result equal to the buffer size means the name was cut short. Doubling from MAX_PATH gives
    // 260, 520, up to 33280, and once a buffer of 32768 or more still fills, the path is given up.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

HRESULT RegisterTypeLibrary(const std::wstring& path) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring mutablePath = path;  // RegisterTypeLib takes a non-const string
  hr = RegisterTypeLib(library, mutablePath.data(), nullptr);
  library->Release();
  return hr;
}

HRESULT UnregisterTypeLibrary(const std::wstring& path) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  // The attributes give the GUID, version, locale and system kind that UnRegisterTypeLib keys on.
  hr = library->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                           attributes->syskind);
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
  return hr;
}

}  // namespace ttx::com
