// CTAPIAssistant: the viewer's use of Assisted Telephony.  TAPI32.DLL is
// loaded by name when needed and freed with the assistant: the viewer does
// not link against it and runs without it.  Every failure is thrown as a
// CTAPIAssistantException carrying the telephony result code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace ttx::shell {

class CTAPIAssistantException final : public std::exception {
 public:
  explicit CTAPIAssistantException(int32_t error) : Error(error) {}
  const char* what() const noexcept override { return "CTAPIAssistantException"; }

  // The telephony result code; kRequestFailed when the library or an entry
  // point is missing.
  int32_t Error;
};

class CTAPIAssistant final {
 public:
  static constexpr int32_t kRequestFailed = -16;  // TAPIERR_REQUESTFAILED

  CTAPIAssistant() = default;
  CTAPIAssistant(const CTAPIAssistant&) = delete;
  CTAPIAssistant& operator=(const CTAPIAssistant&) = delete;
  // Frees the library when it was loaded.
  ~CTAPIAssistant();

  // Loads "TAPI32.DLL"; throws kRequestFailed when it cannot be loaded.
  void Load();
  // Throws kRequestFailed unless the loaded library has the two Assisted
  // Telephony entry points.
  void CheckAvailable() const;
  // Throws `code` unless it is 0.
  static void ThrowIfError(int32_t code);
  // Asks the user's call manager to call `number`, in international form
  // (DialString) with the country code of the current location.  Each text
  // is cut to the telephony buffers' size.  Throws kRequestFailed without
  // the library or its entry points and the location query's code when that
  // fails; returns the call request's result.
  int32_t RequestMakeCall(const std::string& number, const std::string& applicationName,
                          const std::string& calledParty, const std::optional<std::string>& comment) const;

 private:
  // The entry point `name` of the library; throws kRequestFailed when the
  // library is not loaded or lacks it.
  FARPROC EntryPoint(const char* name) const;

  HMODULE m_library = nullptr;
};

}  // namespace ttx::shell
