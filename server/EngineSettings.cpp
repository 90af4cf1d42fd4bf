// The engine's configuration from the registry.
#include "EngineSettings.h"

#include <windows.h>

#include "RegKey.h"

EngineSettings ReadEngineSettings() {
  EngineSettings settings;
  ttx::com::CRegKey key;
  // Without full access to the key, all four fields keep their defaults: flags off, empty dump
  // path.
  if (key.Open(HKEY_LOCAL_MACHINE, kLumiviewKey, KEY_ALL_ACCESS) != ERROR_SUCCESS) return settings;
  // Any nonzero DWORD turns a flag on; a missing value counts as 0.
  settings.forceSerial = key.ReadDword(L"Force Serial").value_or(0) != 0;
  settings.ignoreUpdate = key.ReadDword(L"Ignore Update").value_or(0) != 0;
  settings.recordDumpFile = key.ReadDword(L"Record Dump File").value_or(0) != 0;
  settings.dumpFile = key.ReadString(L"Dump File").value_or(std::wstring());
  return settings;
}
