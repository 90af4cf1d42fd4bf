// CViewerApp: the viewer program's application object.  Start-up sets the
// registry key, initialises OLE and creates the teletext frame on page 100;
// the message loop then runs until the frame is destroyed.
//
// Not here yet: the family window, the command line, the splash window
// and the page-file type registration.
#pragma once

#include <memory>

#include "Application.h"
#include "TeletextFrame.h"

namespace ttx::shell {

class CViewerApp final : public ui::CApplication {
 public:
  static constexpr wchar_t kCompany[] = L"Velmor Tessaline";
  static constexpr wchar_t kApplication[] = L"Obsidane Teletext";

  CViewerApp() : CApplication(kApplication) {}

 protected:
  bool InitInstance() override;
  int ExitInstance(int exitCode) override;

 private:
  bool m_oleInitialised = false;
  std::unique_ptr<display::CTeletextFrame> m_frame;
};

}  // namespace ttx::shell
