// A stand-in for TAPI32.DLL, the Assisted Telephony library, for tests of
// the viewer's dialling.  It places no call: every load, unload and call is
// appended as one line to the file named by TTX_TAPI_LOG (nothing is
// written without it), and the answers come from the environment:
//   TTX_TAPI_COUNTRY          the location's country code (default "44")
//   TTX_TAPI_LOCATION_RESULT  tapiGetLocationInfo's result (default 0)
//   TTX_TAPI_CALL_RESULT      tapiRequestMakeCall's result (default 0)
// The lines:
//   attach | detach
//   tapiGetLocationInfoA
//   tapiRequestMakeCallA dest="..." app="..." party="..." comment=null|"..." foreground=CLASS
// where CLASS is the class of the foreground window at the time of the call.
// The exports differ between builds (see CMakeLists.txt).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Environment(const char* name, const char* fallback) {
  char value[256];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string(fallback);
}

LONG EnvironmentNumber(const char* name) { return std::strtol(Environment(name, "0").c_str(), nullptr, 10); }

void Record(const std::string& line) {
  const std::string path = Environment("TTX_TAPI_LOG", "");
  if (path.empty()) return;
  const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Quoted(LPCSTR text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

std::string ForegroundClass() {
  wchar_t name[256] = L"none";
  const HWND foreground = GetForegroundWindow();
  if (foreground) GetClassNameW(foreground, name, static_cast<int>(std::size(name)));
  char narrow[256] = {};
  WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// The documented minimum of either buffer, the terminator included.
constexpr size_t kLocationCodeMinimum = 8;

void CopyCode(const std::string& code, LPSTR buffer) {
  const size_t length = code.copy(buffer, kLocationCodeMinimum - 1);
  buffer[length] = '\0';
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Record("attach");
  if (reason == DLL_PROCESS_DETACH) Record("detach");
  return TRUE;
}

LONG WINAPI tapiGetLocationInfoA(LPSTR countryCode, LPSTR cityCode) {
  Record("tapiGetLocationInfoA");
  CopyCode(Environment("TTX_TAPI_COUNTRY", "44"), countryCode);
  CopyCode("20", cityCode);
  return EnvironmentNumber("TTX_TAPI_LOCATION_RESULT");
}

LONG WINAPI tapiRequestMakeCallA(LPCSTR destAddress, LPCSTR appName, LPCSTR calledParty, LPCSTR comment) {
  Record("tapiRequestMakeCallA dest=" + Quoted(destAddress) + " app=" + Quoted(appName) +
         " party=" + Quoted(calledParty) + " comment=" + Quoted(comment) + " foreground=" + ForegroundClass());
  return EnvironmentNumber("TTX_TAPI_CALL_RESULT");
}

// The names without a suffix are the ANSI entry points, as in the library.
LONG WINAPI tapiGetLocationInfo(LPSTR countryCode, LPSTR cityCode) {
  return tapiGetLocationInfoA(countryCode, cityCode);
}

LONG WINAPI tapiRequestMakeCall(LPCSTR destAddress, LPCSTR appName, LPCSTR calledParty, LPCSTR comment) {
  return tapiRequestMakeCallA(destAddress, appName, calledParty, comment);
}

}  // extern "C"
