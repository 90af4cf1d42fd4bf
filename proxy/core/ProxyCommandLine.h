// What the proxy program's command line asks for, and which source of
// teletext its registry settings choose.  Portable: the program passes in
// the text and the values it read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ttx::proxy {

enum class ProxyMode : uint8_t { Run, RegServer, UnregServer };

// Scans `commandLine` (the program's arguments, without its own name) for
// switches: each "-" or "/" starts one, and the whole rest of the text from
// there is compared, ignoring letter case, with "UnregServer" and
// "RegServer".  The first that matches wins; anything else is run mode, so
// "/RegServer now" runs.
ProxyMode ParseProxyMode(std::wstring_view commandLine);

enum class PacketSourceKind : uint8_t { Playback, Oem, CaptureGraph };

// The registry values the choice depends on, as read: absent when missing or
// unreadable.
struct AcquisitionSettings {
  bool keyOpened = false;
  std::wstring videoDevice;             // "Video Device", empty when missing
  bool dumpFilePresent = false;         // "Dump File" exists
  std::optional<uint32_t> recordDump;   // "Record Dump File"
};

// The device name that selects the OEM capture library instead of a video
// capture device; compared exactly.
inline constexpr std::wstring_view kOemVideoDevice = L"Harnwick Proprietary";

// Playback when a dump file is named and not recorded into; otherwise the
// OEM library when the device name is exactly kOemVideoDevice; otherwise a
// capture graph on the named (or first) video capture device.
PacketSourceKind ChoosePacketSource(const AcquisitionSettings& settings);

}  // namespace ttx::proxy
