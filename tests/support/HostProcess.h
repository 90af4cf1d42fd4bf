// Running our Windows programs from a test or a measurement: the components
// registered in the current prefix, child processes with their exit codes,
// the surrogate host's processes, and the settings key of the server and the
// proxy.  No test framework here: the system tests and bench/win share it.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ttxtest {

// Polls `condition` every 50 ms until it holds or `limit` has passed; its
// last answer.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Full paths of the built deliverables (set by the build).
std::wstring LumiServerPath();
std::wstring LumiProxyPath();
std::wstring ClientPath();  // the console client
std::wstring LumiVbiPath();
std::wstring VbiCapturePath();  // the test video capture device

// A path as the build writes it ("Z:/work/...") in Windows form.
std::wstring WindowsPath(const char* path);

// Runs `commandLine` and waits up to `timeoutMs` for it to end; its exit
// code, or -1 when it could not be started or did not end in time (it is
// then ended).  Standard output goes to `output` when given.
int RunProgram(const std::wstring& commandLine, DWORD timeoutMs = 120000, std::string* output = nullptr);

// Starts `commandLine` without waiting; its process id, 0 when it could not
// be started.
DWORD StartProgram(const std::wstring& commandLine);

// Calls DllRegisterServer (or DllUnregisterServer) of the DLL at `path`.
HRESULT RegisterDll(const std::wstring& path, bool doRegister);
// Calls DllInstall(install, commandLine) of the DLL at `path`.
HRESULT InstallDll(const std::wstring& path, bool install, const std::wstring& commandLine);

// Process ids of running programs whose file name is `exeName` (any case).
std::vector<DWORD> ProcessesNamed(const wchar_t* exeName);
// Waits up to `timeoutMs` for process `id` to end; true when it has.
bool WaitForProcessEnd(DWORD id, DWORD timeoutMs);
// Ends process `id` (one that a test caused to start) and waits for it.
void EndProcess(DWORD id);

// The settings key of the server and the proxy, HKLM
// "Software\Velmor Tessaline\lumiview": values set or deleted for a test.
void SetSettingString(const wchar_t* name, const std::wstring& value);
void SetSettingDword(const wchar_t* name, DWORD value);
void DeleteSetting(const wchar_t* name);
void ClearSettings();

// One value of that key as stored (type and bytes), so that a run which
// has to change it can put it back exactly.
struct SavedSetting {
  std::wstring name;
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
// Empty when the value exists but cannot be read: it MUST then be left as
// it is.
std::optional<SavedSetting> SaveSetting(const wchar_t* name);
// Writes the saved value back, or deletes the value when there was none.
void RestoreSetting(const SavedSetting& saved);

}  // namespace ttxtest
