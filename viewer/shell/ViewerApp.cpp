// The viewer's application object.
#include "ViewerApp.h"

#include <ole2.h>

#include <optional>

#include "AboutDialog.h"
#include "ProcessArguments.h"
#include "ShellRegistration.h"
#include "SplashWindow.h"
#include "TextConversion.h"
#include "ViewerCommandLine.h"
#include "ViewerIds.h"

namespace ttx::shell {

CViewerApp::CViewerApp() : CApplication(kApplication), m_family([this] { return MainWindow(); }) {}

bool CViewerApp::InitInstance() {
  // Without its family window the viewer still runs, outside the family.
  m_family.Create(family::kViewer);
  const ViewerCommandLine commandLine = ParseViewerCommandLine(ProcessArguments());
  SetRegistryKey(kCompany);
  // Up while the rest starts, gone as start-up ends either way.
  std::optional<CSplashWindow> splash;
  if (commandLine.showSplash) splash.emplace(Profile()).Create();

  if (FAILED(OleInitialize(nullptr))) return false;
  m_oleInitialised = true;
  m_recentFiles.emplace(*Profile(), kRecentFiles);
  m_recentFiles->Load();
  RegisterPageFileType();
  RegisterLinkServerClass();

  m_frame = std::make_unique<display::CTeletextFrame>(*Profile(), &*m_recentFiles);
  const int showCommand = commandLine.StartsMinimised() ? SW_SHOWMINIMIZED : SW_SHOW;
  // Page addresses carry file names in UTF-8, as the frame's title reads them.
  const PageAddress start = StartPageFor(commandLine, Narrow(commandLine.fileName, CP_UTF8));
  // A server that cannot be created has been reported by the page window.
  if (!m_frame->Create(showCommand, start)) return false;
  SetMainWindow(m_frame->Hwnd());
  m_frame->Router().Add(*this);
  Loop().AddFilter(*m_frame);
  Loop().AddIdleHandler(*m_frame);
  return true;
}

int CViewerApp::ExitInstance(int exitCode) {
  if (m_frame) {
    m_frame->Router().Remove(*this);
    Loop().RemoveFilter(*m_frame);
    Loop().RemoveIdleHandler(*m_frame);
    // The page window saves the settings and gives up the server here,
    // while COM still runs.
    m_frame.reset();
  }
  if (m_recentFiles) m_recentFiles->Save();
  SetMainWindow(nullptr);
  if (m_oleInitialised) OleUninitialize();
  return exitCode;
}

bool CViewerApp::HandleCommand(UINT id) {
  switch (id) {
    case CmdAbout:
    case CmdAppAbout:
      CAboutDialog().DoModal(MainWindow());
      return true;
    default:
      return false;
  }
}

std::optional<ui::CommandState> CViewerApp::QueryCommandState(UINT id) {
  switch (id) {
    case CmdAbout:
    case CmdAppAbout:
      return ui::CommandState::Enable(true);
    default:
      return std::nullopt;
  }
}

}  // namespace ttx::shell
