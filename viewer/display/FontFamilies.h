// The fonts the teletext page can be drawn in: the display's fixed-pitch
// TrueType families, for the options dialog and the toolbar's font menu.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ttx::viewer {

// The families of `dc` enumerated for the ANSI character set whose type is
// TrueType and whose pitch is fixed, one entry per family reported, in the
// order reported, at most `limit` of them.
std::vector<std::wstring> FixedPitchTrueTypeFamilies(HDC dc, size_t limit);

}  // namespace ttx::viewer
