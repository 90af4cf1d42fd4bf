// A COM module of this build loaded by path for a test's lifetime, with its
// entry points, and the registry reads and checks the module tests make.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ComPtr.h"
#include "TestPaths.h"

namespace ttxtest {

class CModuleDll {
 public:
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  using PlainFn = HRESULT(WINAPI*)();

  // `relativePath`: below the build's binary folder (TTX_TEST_BIN_DIR).
  explicit CModuleDll(const wchar_t* relativePath) {
    const char* bin = std::getenv("TTX_TEST_BIN_DIR");
    if (!bin) return;
    std::wstring path;
    for (const char* c = bin; *c; ++c) path += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
    path += L"\\";
    path += relativePath;
    m_module = LoadLibraryW(path.c_str());
    if (!m_module) return;
    wchar_t loaded[MAX_PATH * 2] = {};
    GetModuleFileNameW(m_module, loaded, MAX_PATH * 2);
    m_path = loaded;
    Proc("DllGetClassObject", getClassObject);
    Proc("DllCanUnloadNow", canUnloadNow);
    Proc("DllRegisterServer", registerServer);
    Proc("DllUnregisterServer", unregisterServer);
  }
  ~CModuleDll() {
    if (m_module) FreeLibrary(m_module);
  }
  CModuleDll(const CModuleDll&) = delete;
  CModuleDll& operator=(const CModuleDll&) = delete;

  bool Loaded() const { return m_module && getClassObject && canUnloadNow && registerServer && unregisterServer; }
  // The module's full path as the system reports it.
  const std::wstring& Path() const { return m_path; }

  // An object of `clsid` made by the module's own class object (no
  // registration needed).
  template <class T>
  HRESULT Create(REFCLSID clsid, REFIID riid, T** object, IUnknown* outer = nullptr) const {
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(outer, riid, reinterpret_cast<void**>(object));
  }

  GetClassObjectFn getClassObject = nullptr;
  PlainFn canUnloadNow = nullptr;
  PlainFn registerServer = nullptr;
  PlainFn unregisterServer = nullptr;

 protected:
  // The export `name` as the function type it has (through void*: FARPROC
  // is a placeholder type).
  template <class Fn>
  void Proc(const char* name, Fn& fn) const {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }

 private:
  HMODULE m_module = nullptr;
  std::wstring m_path;
};

// ---- Registry ----------------------------------------------------------------

inline bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A REG_SZ value (nullptr: the default value); nullopt when absent.
inline std::optional<std::wstring> StringValue(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

inline bool ValueExists(HKEY root, const std::wstring& path, const wchar_t* name) {
  return RegGetValueW(root, path.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

inline std::wstring GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// The keys a class script writes for a class with ProgIDs: both ProgIDs
// (`progId` is the version-independent one), the class key with its
// in-process server `modulePath` and `threading` model, and the type library.
inline void ExpectClassRegistered(REFCLSID clsid, const std::wstring& progId, const std::wstring& display,
                                  const std::wstring& modulePath, const wchar_t* threading, const wchar_t* libId) {
  const std::wstring progId1 = progId + L".1";
  const std::wstring classKey = L"CLSID\\" + GuidText(clsid);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, progId1, nullptr), display);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, progId1 + L"\\CLSID", nullptr), GuidText(clsid));
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, progId, nullptr), display);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, progId + L"\\CLSID", nullptr), GuidText(clsid));
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, progId + L"\\CurVer", nullptr), progId1);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey, nullptr), display);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + L"\\ProgID", nullptr), progId1);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + L"\\VersionIndependentProgID", nullptr), progId);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr), modulePath);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"), threading);
  EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, classKey + L"\\TypeLib", nullptr), libId);
}

// None of the keys of ExpectClassRegistered is left.
inline void ExpectClassRemoved(REFCLSID clsid, const std::wstring& progId) {
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, progId));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, progId + L".1"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(clsid)));
}

}  // namespace ttxtest
