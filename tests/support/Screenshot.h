// Screenshots of Windows tests: a window's client area or a bitmap saved as
// a PNG file under the build tree (build/win/screenshots/NAME.png), where
// people look at what a test drew.
#pragma once

#include <windows.h>

#include <string>

namespace ttxtest {

// The path of screenshot `name` (screenshots/NAME.png under the build
// folder that CTest passes in TTX_TEST_BIN_DIR, else under the temporary
// folder); the folder is made when missing.
std::wstring ScreenshotPath(const std::string& name);

// Saves `bitmap` (not selected into a DC) as screenshot `name`.  COM must
// be initialised on the calling thread.
HRESULT SaveScreenshot(HBITMAP bitmap, const std::string& name);

// A copy of the screen rectangle `area` (screen coordinates) as a bitmap
// that the caller deletes; null when it cannot be made.  Wine copies no
// other process's window through the window's own DC: the screen's serves.
HBITMAP CaptureScreenArea(const RECT& area);

// Saves the client area of `window` as screenshot `name`, copied from the
// screen: the window must be shown, painted and not covered.
HRESULT SaveScreenshot(HWND window, const std::string& name);

// Saves the whole of `window` (its menu bar and frame too) as screenshot
// `name`: it is brought to the top and repainted, then copied from the
// screen.
HRESULT SaveWindowScreenshot(HWND window, const std::string& name);

}  // namespace ttxtest
