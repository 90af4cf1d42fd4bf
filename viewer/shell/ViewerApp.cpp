// The viewer's application object.
#include "ViewerApp.h"

#include <ole2.h>

namespace ttx::shell {

bool CViewerApp::InitInstance() {
  SetRegistryKey(kCompany);
  if (FAILED(OleInitialize(nullptr))) return false;
  m_oleInitialised = true;
  m_frame = std::make_unique<display::CTeletextFrame>(*Profile());
  if (!m_frame->Create(SW_SHOW, std::nullopt)) return false;
  SetMainWindow(m_frame->Hwnd());
  Loop().AddFilter(*m_frame);
  Loop().AddIdleHandler(*m_frame);
  return true;
}

int CViewerApp::ExitInstance(int exitCode) {
  if (m_frame) {
    Loop().RemoveFilter(*m_frame);
    Loop().RemoveIdleHandler(*m_frame);
    // The page window gives up the server here, while COM still runs.
    m_frame.reset();
  }
  if (m_oleInitialised) OleUninitialize();
  return exitCode;
}

}  // namespace ttx::shell
