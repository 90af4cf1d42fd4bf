// The registration of the viewer's OLE server class "Teletext", the class
// of its live links, as data: the keys under HKEY_CLASSES_ROOT that a
// local OLE server writes, which OleRegEnumVerbs, OleRegGetUserType and
// OleRegGetMiscStatus read back.  Portable; the Windows layer writes them.
#pragma once

#include <string>
#include <vector>

#include "PageFileType.h"

namespace ttx {

inline constexpr wchar_t kLinkServerClassId[] = L"{B7BE1520-9E91-11D2-A6E5-0020AF5C86D3}";
inline constexpr wchar_t kLinkServerProgId[] = L"Teletext";

// The class's entries with `programPath` as its local server.  The ProgID
// key's own value is the page-file type's display name (the two share the
// name "Teletext"), so only its CLSID subkey is written here.
std::vector<RegistryEntry> MakeLinkServerClassEntries(const std::wstring& programPath);

}  // namespace ttx
