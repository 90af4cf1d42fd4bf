// HRESULTs as the client's UTF-8 text.
#include "HResultText.h"

#include <cstdio>

#include "TextConversion.h"

namespace {

// The system's text for `code`, without the trailing full stop and line end.
std::string SystemText(DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string words = length != 0 && message != nullptr ? ttx::Narrow(std::wstring_view(message, length), CP_UTF8) : std::string();
  if (message != nullptr) LocalFree(message);
  const size_t end = words.find_last_not_of(" \r\n.");
  words.erase(end == std::string::npos ? 0 : end + 1);
  return words;
}

// Our own words for the codes a client meets most, for systems whose
// message tables lack them (Wine has no text for most COM codes).
const char* KnownText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* text;
  };
  static const Known kKnown[] = {
      {REGDB_E_CLASSNOTREG, "class not registered"},
      {CO_E_SERVER_EXEC_FAILURE, "the server program could not be started"},
      {CO_E_NOTINITIALIZED, "COM is not initialised on this thread"},
      {RPC_E_DISCONNECTED, "the server has disconnected"},
      {RPC_E_SERVERFAULT, "the server failed while handling the call"},
      {E_NOINTERFACE, "interface not supported"},
      {E_UNEXPECTED, "unexpected failure"},
      {E_INVALIDARG, "invalid argument"},
      {E_POINTER, "invalid pointer"},
      {E_OUTOFMEMORY, "out of memory"},
      {E_FAIL, "unspecified failure"},
  };
  for (const Known& known : kKnown) {
    if (known.hr == hr) return known.text;
  }
  return nullptr;
}

}  // namespace

std::string DescribeHResult(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  std::string words = SystemText(static_cast<DWORD>(hr));
  if (words.empty() && HRESULT_FACILITY(hr) == FACILITY_WIN32) words = SystemText(HRESULT_CODE(hr));
  if (words.empty() && KnownText(hr) != nullptr) words = KnownText(hr);
  return words.empty() ? std::string(code) : std::string(code) + " (" + words + ")";
}
