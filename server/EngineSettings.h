// The engine's configuration: HKEY_LOCAL_MACHINE
// "Software\Velmor Tessaline\lumiview", read once when the engine is
// created.  The key is opened with full access (KEY_ALL_ACCESS) as the
// other programs of the system open it; when it cannot be opened so, or a
// value is missing, has the wrong type or an absurd size, that value takes
// its default.
#pragma once

#include <string>

// Path of the configuration key below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kLumiviewKey[] = L"Software\\Velmor Tessaline\\lumiview";

struct EngineSettings {
  bool forceSerial = false;     // "Force Serial" (DWORD): every page taken as serial
  bool ignoreUpdate = false;    // "Ignore Update" (DWORD): merge, never wipe, on retransmission
  bool recordDumpFile = false;  // "Record Dump File" (DWORD)
  std::wstring dumpFile;        // "Dump File" (string): where to record

  // Recording is on when asked for and a file is named.
  bool RecordsDumpFile() const { return recordDumpFile && !dumpFile.empty(); }
};

EngineSettings ReadEngineSettings();
