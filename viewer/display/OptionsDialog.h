// COptionsDialog: the "Teletext Options" dialog (resource 72): the page's
// font from the display's fixed-pitch TrueType families, the alternate
// character set, how sub pages follow, the clock.  It edits a copy of the
// values; after OK, Values() holds the choices.  An OK with no font
// selected (the current font is not in the list and none was chosen)
// keeps the font name.
#pragma once

#include "Dialog.h"
#include "OptionsValues.h"

namespace ttx::viewer {

class COptionsDialog final : public ui::CDialog {
 public:
  explicit COptionsDialog(OptionsValues values);

  const OptionsValues& Values() const { return m_values; }

 protected:
  BOOL OnInit() override;
  void DoDataExchange(const ui::CDataExchange& exchange) override;

 private:
  void FillFontList();

  OptionsValues m_values;
};

}  // namespace ttx::viewer
