// Running our Windows programs (see HostProcess.h).
#include "HostProcess.h"

#include <tlhelp32.h>

namespace ttxtest {
namespace {

// Every settings helper below opens this one key under HKEY_LOCAL_MACHINE.
constexpr wchar_t kSettingsKey[] = L"Software\\Velmor Tessaline\\lumiview";

// Loads the DLL, calls its exported registration entry and unloads it again; a DLL that cannot be
// loaded, or an export that is not found, is reported as the HRESULT form of the Win32 error,
// which is read before FreeLibrary runs.
HRESULT CallRegistration(const std::wstring& path, bool doRegister) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  using Entry = HRESULT(WINAPI*)();
  const auto entry = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(module, doRegister ? "DllRegisterServer" : "DllUnregisterServer")));
  const HRESULT hr = entry ? entry() : HRESULT_FROM_WIN32(GetLastError());
  FreeLibrary(module);
  return hr;
}

// Same load, call and unload pattern as CallRegistration, here for the DllInstall export, which
// takes the install flag and a command line.
HRESULT CallInstall(const std::wstring& path, bool install, const std::wstring& commandLine) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  using Entry = HRESULT(WINAPI*)(BOOL, LPCWSTR);
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllInstall")));
  const HRESULT hr = entry ? entry(install, commandLine.c_str()) : HRESULT_FROM_WIN32(GetLastError());
  FreeLibrary(module);
  return hr;
}

// RegCreateKeyExW creates the key when it does not exist yet, so setting a value also works where
// the key was never written.
HKEY OpenSettings() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

}  // namespace

// Widens the path byte by byte and turns each '/' into '\\': "Z:/work/a.dll" becomes
// L"Z:\\work\\a.dll".
std::wstring WindowsPath(const char* path) {
  std::wstring wide;
  for (const char* c = path; *c; ++c) wide += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
  return wide;
}

std::wstring LumiServerPath() { return WindowsPath(TTX_LUMISERVER_PATH); }
std::wstring LumiProxyPath() { return WindowsPath(TTX_LUMIPROXY_PATH); }
std::wstring ClientPath() { return WindowsPath(TTX_CLIENT_PATH); }
std::wstring LumiVbiPath() { return WindowsPath(TTX_LUMIVBI_PATH); }
std::wstring VbiCapturePath() { return WindowsPath(TTX_VBICAPTURE_PATH); }

// When output is wanted, stdout and stderr both go to the write end of one inheritable pipe; the
// read end is made non-inheritable so the child holds no copy of it.
int RunProgram(const std::wstring& commandLine, DWORD timeoutMs, std::string* output) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (output && !CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  if (readEnd) SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets a copy rather than the
  // caller's string.
  std::wstring mutableLine = commandLine;
  const BOOL started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                                      nullptr, &startup, &process);
  // The parent must close its copy of the write end; otherwise ReadFile would never see end of
  // file after the child exits.
  if (writeEnd) CloseHandle(writeEnd);
  if (!started) {
    if (readEnd) CloseHandle(readEnd);
    return -1;
  }
  // Output is read to the end before the wait, so a child that fills the pipe is drained rather
  // than blocked; reading stops once every write end is closed.
  if (output) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) output->append(buffer, read);
    CloseHandle(readEnd);
  }
  // Starts as -1, which becomes -1 again when cast to int on return, so a timeout (after which the
  // child is terminated) returns the same value as a failed start.
  DWORD exitCode = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exitCode);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

DWORD StartProgram(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = commandLine;
  // Detached: what it prints does not mix into the test's output.
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 0;
  }
  // Both handles are closed at once; the caller keeps only the id, from which WaitForProcessEnd or
  // EndProcess reopen the process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

HRESULT RegisterDll(const std::wstring& path, bool doRegister) {
  // Registration runs the registry script engine, a COM object.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT hr = CallRegistration(path, doRegister);
  // CoUninitialize only balances a CoInitializeEx that succeeded (S_OK or S_FALSE); if the thread
  // was already in another apartment, that call failed and must not be undone.
  if (SUCCEEDED(com)) CoUninitialize();
  return hr;
}

HRESULT InstallDll(const std::wstring& path, bool install, const std::wstring& commandLine) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT hr = CallInstall(path, install, commandLine);
  if (SUCCEEDED(com)) CoUninitialize();
  return hr;
}

// Takes a snapshot of all processes and compares each executable name without regard to case, so
// L"host.exe" also finds "HOST.EXE"; the list is empty when the snapshot fails.
std::vector<DWORD> ProcessesNamed(const wchar_t* exeName) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, exeName) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

bool WaitForProcessEnd(DWORD id, DWORD timeoutMs) {
  // Only SYNCHRONIZE is requested, which is all WaitForSingleObject needs; a process that cannot
  // be opened counts as ended.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return true;  // already gone
  const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Terminates the process with exit code 1 and waits up to 10 seconds for it; an id that cannot be
// opened is skipped.
void EndProcess(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) return;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

// The size includes the terminating null: L"abc" is written as 4 x 2 = 8 bytes.
void SetSettingString(const wchar_t* name, const std::wstring& value) {
  HKEY key = OpenSettings();
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void SetSettingDword(const wchar_t* name, DWORD value) {
  HKEY key = OpenSettings();
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

void DeleteSetting(const wchar_t* name) {
  HKEY key = OpenSettings();
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// Deletes the five values that tests may set; the result of each delete is ignored, so a value
// that is absent just stays absent.
void ClearSettings() {
  for (const wchar_t* name : {L"Dump File", L"Record Dump File", L"Video Device", L"Force Serial", L"Ignore Update"}) {
    DeleteSetting(name);
  }
}

// The first query, made without a buffer, yields only the type and size; a missing value returns
// ERROR_FILE_NOT_FOUND, skips the loop and gives a record with present false.
std::optional<SavedSetting> SaveSetting(const wchar_t* name) {
  SavedSetting saved;
  saved.name = name;
  HKEY key = OpenSettings();
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &saved.type, nullptr, &size);
  // The value may grow between the size query and the read.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    saved.data.resize(size);
    // On ERROR_MORE_DATA the call has stored the larger size, so the loop resizes the buffer and
    // reads again until the whole value fits.
    status = RegQueryValueExW(key, name, nullptr, &saved.type, saved.data.data(), &size);
    if (status == ERROR_SUCCESS) {
      saved.data.resize(size);
      saved.present = true;
      break;
    }
  }
  RegCloseKey(key);
  // Only errors other than a missing value give nullopt, which tells the caller that the value
  // exists but could not be read.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return std::nullopt;
  return saved;
}

// A value that was absent when it was saved is deleted, so restoring also removes a value that a
// test created.
void RestoreSetting(const SavedSetting& saved) {
  if (!saved.present) {
    DeleteSetting(saved.name.c_str());
    return;
  }
  HKEY key = OpenSettings();
  RegSetValueExW(key, saved.name.c_str(), 0, saved.type, saved.data.data(), static_cast<DWORD>(saved.data.size()));
  RegCloseKey(key);
}

}  // namespace ttxtest
