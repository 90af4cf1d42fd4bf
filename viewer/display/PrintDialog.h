// CPrintDialog: the "Print" dialog (resource 29): the printer and its
// properties, one sub page or all of them (fitted on one sheet, or rows x
// columns to a sheet), monochrome or colour.  After "Print", Choices()
// holds what was chosen and CreatePrinterDC makes the chosen printer's
// device context.
#pragma once

#include <string>

#include "Dialog.h"
#include "Printers.h"

namespace ttx::display {

struct PrintChoices {
  int range = 0;  // 0 = this sub page, 1 = all sub pages
  int rows = 1;   // 1-99, with all sub pages not fitted on one sheet
  int columns = 1;
  bool fit = true;  // all sub pages on one sheet
  int colours = 0;  // 0 = monochrome, 1 = colour
  std::wstring printer;

  bool AllSubPages() const { return range == 1; }
  bool Monochrome() const { return colours == 0; }
};

class CPrintDialog final : public ui::CDialog {
 public:
  static constexpr int kMaxGrid = 99;

  CPrintDialog();

  const PrintChoices& Choices() const { return m_choices; }
  // The chosen printer's device context with the device mode its
  // properties gave it; null when it cannot be made.  The caller deletes it.
  HDC CreatePrinterDC() const;

 protected:
  BOOL OnInit() override;
  bool OnButtonClicked(UINT id) override;
  void DoDataExchange(const ui::CDataExchange& exchange) override;

 private:
  void FillPrinterList();
  // "Fit on one page" only with all sub pages; rows and columns only with
  // all sub pages not fitted.
  void EnableControls();
  void EditProperties();

  PrintChoices m_choices;
  PrinterDevMode m_devMode;
};

}  // namespace ttx::display
