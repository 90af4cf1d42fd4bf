/*
 * Builds, as data only, the registry entries of the live-link OLE server class; a caller writes
 * them.
 */
#include "LinkServerClass.h"

namespace ttx {

std::vector<RegistryEntry> MakeLinkServerClassEntries(const std::wstring& programPath) {
  const std::wstring name = kLinkServerProgId;
  // Every entry but the last lies under this class key; the last, under the ProgID, leads the name
  // back to the class identifier.
  const std::wstring key = std::wstring(L"CLSID\\") + kLinkServerClassId;
  return {
      {key, L"", name},
      {key + L"\\ProgID", L"", name},
      {key + L"\\LocalServer32", L"", programPath},
      {key + L"\\InprocHandler32", L"", L"ole32.dll"},
      {key + L"\\DefaultIcon", L"", programPath + L",0"},
      // Verb 0, the primary verb: on the menu, never dirties the link.
      {key + L"\\Verb\\0", L"", L"&Edit,0,2"},
      {key + L"\\AuxUserType\\2", L"", name},
      {key + L"\\AuxUserType\\3", L"", name},
      // OLEMISC_CANLINKBYOLE1.
      {key + L"\\MiscStatus", L"", L"32"},
      {name + L"\\CLSID", L"", kLinkServerClassId},
  };
}

}  // namespace ttx
