// lumiview.exe: the teletext viewer.
#include <windows.h>

#include <commctrl.h>

#include "ViewerApp.h"

// Registers the common bar control classes before the application object creates any window.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  ttx::shell::CViewerApp app;
  return app.Run();
}
