// CViewerApp: the viewer program's application object.  Start-up joins the
// family of sibling applications, reads the command line, shows the splash
// window while the rest starts, registers the page-file type and creates
// the teletext frame on the start page; the message loop then runs until
// the frame is destroyed.  The application takes the About commands that
// reach the end of the frame's command route.
//
// The family window lives as long as the application object, so a member
// asking the viewer to close finds it until the process ends, and the
// viewer's dying notice goes out as the object is destroyed.
#pragma once

#include <memory>
#include <optional>

#include "Application.h"
#include "FamilyWindow.h"
#include "RecentFileList.h"
#include "TeletextFrame.h"

namespace ttx::shell {

class CViewerApp final : public ui::CApplication {
 public:
  static constexpr wchar_t kCompany[] = L"Velmor Tessaline";
  static constexpr wchar_t kApplication[] = L"Obsidane Teletext";
  static constexpr size_t kRecentFiles = 4;  // entries of the File menu's list

  CViewerApp();

  bool HandleCommand(UINT id) override;
  std::optional<ui::CommandState> QueryCommandState(UINT id) override;

 protected:
  bool InitInstance() override;
  int ExitInstance(int exitCode) override;

 private:
  // Declared first: destroyed after everything else.
  CFamilyWindow m_family;
  bool m_oleInitialised = false;
  std::optional<ui::CRecentFileList> m_recentFiles;
  std::unique_ptr<display::CTeletextFrame> m_frame;
};

}  // namespace ttx::shell
