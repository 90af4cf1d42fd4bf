// CAboutDialog: the About box (dialog IDD_ABOUT): the program's icon, its
// name and version in a bold 12-point font, the copyright and the legal
// warning, and OK.
#pragma once

#include "Dialog.h"
#include "GdiHandles.h"

namespace ttx::shell {

class CAboutDialog : public ui::CDialog {
 public:
  CAboutDialog();

  static constexpr int kTitlePointSize = 12;

 protected:
  BOOL OnInit() override;

 private:
  // The title's font, alive as long as the dialog.
  com::CFont m_titleFont;
};

}  // namespace ttx::shell
