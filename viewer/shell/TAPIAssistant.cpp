// Assisted Telephony through TAPI32.DLL, loaded at run time.
#include "TAPIAssistant.h"

#include <array>

#include "DialString.h"

namespace ttx::shell {

namespace {

using GetLocationInfoFn = LONG(WINAPI*)(LPSTR countryCode, LPSTR cityCode);
using RequestMakeCallFn = LONG(WINAPI*)(LPCSTR destAddress, LPCSTR appName, LPCSTR calledParty, LPCSTR comment);

// The location query fills codes of a few digits; room to spare, and the
// last byte stays a terminator whatever the library writes.
constexpr size_t kLocationCodeSize = 128;

using DialBuffer = std::array<char, kDialStringSize>;

// The buffer starts all zero, so every byte after the copied text is a terminator.
DialBuffer ToDialBuffer(std::string_view text) {
  DialBuffer buffer{};
  const std::string_view fitted = FitDialBuffer(text);
  fitted.copy(buffer.data(), fitted.size());
  return buffer;
}

template <typename Fn>
Fn As(FARPROC entry) {
  // Going through void* turns the library's generic entry pointer into the typed function pointer.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

}  // namespace

CTAPIAssistant::~CTAPIAssistant() {
  // Only Load sets the handle, so an assistant that was never loaded has nothing to free.
  if (m_library) FreeLibrary(m_library);
}

void CTAPIAssistant::Load() {
  if (m_library) return;
  m_library = LoadLibraryW(L"TAPI32.DLL");
  if (!m_library) throw CTAPIAssistantException(kRequestFailed);
}

void CTAPIAssistant::CheckAvailable() const {
  // Each lookup throws kRequestFailed when the name is missing; the addresses are not kept.
  EntryPoint("tapiGetLocationInfo");
  EntryPoint("tapiRequestMakeCall");
}

void CTAPIAssistant::ThrowIfError(int32_t code) {
  if (code != 0) throw CTAPIAssistantException(code);
}

int32_t CTAPIAssistant::RequestMakeCall(const std::string& number, const std::string& applicationName,
                                        const std::string& calledParty,
                                        const std::optional<std::string>& comment) const {
  // Both lookups come before any call, so a missing entry point throws before anything is asked of
  // the library.
  const auto getLocationInfo = As<GetLocationInfoFn>(EntryPoint("tapiGetLocationInfoA"));
  const auto requestMakeCall = As<RequestMakeCallFn>(EntryPoint("tapiRequestMakeCallA"));
  std::array<char, kLocationCodeSize> countryCode{};
  std::array<char, kLocationCodeSize> cityCode{};
  ThrowIfError(getLocationInfo(countryCode.data(), cityCode.data()));
  // The country code is cut at its last byte, whatever the library wrote, before DialString reads
  // it as a C string; the city code is not used further.
  countryCode.back() = '\0';
  const DialBuffer destination = ToDialBuffer(DialString(number, countryCode.data()));
  const DialBuffer application = ToDialBuffer(applicationName);
  const DialBuffer party = ToDialBuffer(calledParty);
  const DialBuffer remark = ToDialBuffer(comment.value_or(""));
  // Without a comment the call gets a null pointer, not an empty string.
  return requestMakeCall(destination.data(), application.data(), party.data(), comment ? remark.data() : nullptr);
}

FARPROC CTAPIAssistant::EntryPoint(const char* name) const {
  // An assistant that was never loaded throws just as it does for a missing name.
  const FARPROC entry = m_library ? GetProcAddress(m_library, name) : nullptr;
  if (!entry) throw CTAPIAssistantException(kRequestFailed);
  return entry;
}

}  // namespace ttx::shell
