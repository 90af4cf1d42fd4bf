// Pictures to PNG files through the platform's imaging codecs (WIC).  Used
// by the export tool and by the tests' screenshots.
#pragma once

#include <windows.h>

namespace ttx::com {

// Writes `bitmap` (a device-dependent or DIB section bitmap, not selected
// into any DC) to a new PNG file at `path`, replacing any file there, as
// 24-bit RGB.  COM MUST be initialised on the calling thread.  On failure
// the HRESULT of the failing step; a partly written file is removed.
HRESULT WritePngFile(HBITMAP bitmap, const wchar_t* path);

}  // namespace ttx::com
