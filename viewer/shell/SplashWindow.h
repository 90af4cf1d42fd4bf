// CSplashWindow: the picture shown while the viewer starts, centred on the
// primary screen, topmost, without a frame.  Its owner destroys it when
// start-up is over.
//
// The window's size comes from the machine-wide picture (HKEY_LOCAL_MACHINE
// "Software\Velmor Tessaline\lumiview\Adaptations", value "Splash": a
// bitmap file), while the picture painted comes from the per-user profile
// entry "Splash" of section "Adaptations"; either falls back to bitmap
// resource IDB_SPLASH when it is empty, missing or unreadable.  A maker
// who adapts the product sets both to the same file.
#pragma once

#include <windows.h>

#include <string>

#include "GdiHandles.h"
#include "Profile.h"
#include "Wnd.h"

namespace ttx::shell {

class CSplashWindow : public ui::CWnd {
 public:
  // `profile` (may be null: the resource is painted) MUST outlive the window.
  explicit CSplashWindow(const ui::CProfile* profile) : m_profile(profile) {}
  ~CSplashWindow() override { Destroy(); }

  // Shows the window; false when neither picture can be loaded or the
  // window cannot be created.
  bool Create();

  // The picture in `file` (a bitmap file), or resource IDB_SPLASH when the
  // name is empty or the file cannot be loaded as a bitmap.
  static com::CBitmap LoadPicture(const std::wstring& file);

 protected:
  void OnPaint() override;
  BOOL OnEraseBackground(HDC dc) override;

 private:
  const ui::CProfile* m_profile;
};

}  // namespace ttx::shell
