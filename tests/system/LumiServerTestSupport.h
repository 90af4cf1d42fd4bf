// Shared by the tests of lumiserver.dll: the built module loaded by path,
// pages and rows, and registry helpers.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "EngineTestSupport.h"
#include "TestSourceTuner.h"
#include "TvTuner.h"
#include "lumiserver.h"
#include "lumivbi.h"

namespace ttxtest {

// lumiserver.dll of this build, loaded for the test's lifetime, and its
// exports.
class CLumiServerDll {
 public:
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  using PlainFn = HRESULT(WINAPI*)();
  using CountFn = LONG(WINAPI*)();

  CLumiServerDll() {
    const char* bin = std::getenv("TTX_TEST_BIN_DIR");
    if (!bin) return;
    std::wstring path;
    for (const char* c = bin; *c; ++c) path += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
    path += L"\\server\\module\\lumiserver.dll";
    m_module = LoadLibraryW(path.c_str());
    if (!m_module) return;
    wchar_t loaded[MAX_PATH * 2] = {};
    GetModuleFileNameW(m_module, loaded, MAX_PATH * 2);
    m_path = loaded;
    Proc("DllGetClassObject", getClassObject);
    Proc("DllCanUnloadNow", canUnloadNow);
    Proc("DllRegisterServer", registerServer);
    Proc("DllUnregisterServer", unregisterServer);
    Proc("LumiServerObjectCount", objectCount);
  }
  ~CLumiServerDll() {
    if (m_module) FreeLibrary(m_module);
  }
  CLumiServerDll(const CLumiServerDll&) = delete;
  CLumiServerDll& operator=(const CLumiServerDll&) = delete;

  bool Loaded() const {
    return m_module && getClassObject && canUnloadNow && registerServer && unregisterServer && objectCount;
  }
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
  CountFn objectCount = nullptr;

 private:
  // The export `name` as the function type it has (through void*: FARPROC
  // is a placeholder type).
  template <class Fn>
  void Proc(const char* name, Fn& fn) const {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }

  HMODULE m_module = nullptr;
  std::wstring m_path;
};

// A page of magazine 1 with `text` on row 1, ended by a time-filling header.
inline std::vector<Packet> PageOf(int page, const char* text) {
  HeaderFields header;
  header.page = page;
  std::vector<Packet> packets = PagePackets(header, {{1, text}});
  packets.push_back(TimeFiller(1));
  return packets;
}

// Row 1 of the page as text (parity removed), or "<hr 0x...>" when
// GetTeletextPage does not return S_OK.
inline std::string RowOneOf(ITeletextServer* server, int page) {
  TELETEXT_PAGE record;
  BYTE subPage = 0;
  const HRESULT hr = server->GetTeletextPage(0, 1, static_cast<BYTE>(page), &subPage, &record, -1);
  if (hr != S_OK) {
    char text[32];
    std::snprintf(text, sizeof text, "<hr 0x%08lX>", static_cast<unsigned long>(hr));
    return text;
  }
  return RowText(record.Display[0]);
}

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

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
inline std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace ttxtest
