/*
 * Decides from command-line text and registry values, as passed in, whether the proxy registers,
 * unregisters or runs, and which packet source it plays from.
 */
#include "ProxyCommandLine.h"

namespace ttx::proxy {
namespace {

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

ProxyMode ParseProxyMode(std::wstring_view commandLine) {
  for (size_t at = commandLine.find_first_of(L"-/"); at != std::wstring_view::npos;
       at = commandLine.find_first_of(L"-/", at + 1)) {
    // The whole rest of the text must match, so trailing words defeat a switch.
    const std::wstring_view rest = commandLine.substr(at + 1);
    if (EqualsIgnoringCase(rest, L"UnregServer")) return ProxyMode::UnregServer;
    if (EqualsIgnoringCase(rest, L"RegServer")) return ProxyMode::RegServer;
  }
  return ProxyMode::Run;
}

PacketSourceKind ChoosePacketSource(const AcquisitionSettings& settings) {
  if (!settings.keyOpened) return PacketSourceKind::CaptureGraph;
  // A missing or unreadable record value counts as 0, so a present dump file alone means playback.
  if (settings.dumpFilePresent && settings.recordDump.value_or(0) == 0) return PacketSourceKind::Playback;
  if (settings.videoDevice == kOemVideoDevice) return PacketSourceKind::Oem;
  return PacketSourceKind::CaptureGraph;
}

}  // namespace ttx::proxy
