// Running our Windows programs from a test: the components registered in the
// run's prefix, child processes with their exit codes, the surrogate host's
// processes, and the shared diagnostic log.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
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

// Runs `commandLine` and waits up to `timeoutMs` for it to end; its exit
// code, or -1 when it could not be started or did not end in time (it is
// then ended).  Standard output goes to `output` when given.
int RunProgram(const std::wstring& commandLine, DWORD timeoutMs = 120000, std::string* output = nullptr);

// Starts `commandLine` without waiting; its process id, 0 when it could not
// be started.
DWORD StartProgram(const std::wstring& commandLine);

// Calls DllRegisterServer (or DllUnregisterServer) of the DLL at `path`.
HRESULT RegisterDll(const std::wstring& path, bool doRegister);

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

// A generated service of `seconds` (seed `seed`, station "QORTEL") written
// as a dump file in the temporary folder; its path.
std::string GeneratedDumpFile(const char* name, uint64_t seed, int seconds);

// The number of records in the dump file at `path`; -1 when it cannot be
// read whole.
long CountDumpRecords(const std::string& path);

// The diagnostic log's text from byte `from` on ("" when there is none),
// and its current size.
std::string QorLogText(size_t from = 0);
size_t QorLogSize();

}  // namespace ttxtest
