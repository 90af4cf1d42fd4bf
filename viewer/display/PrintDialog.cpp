/*
 * Runs the Print dialog. The printer combo box is filled with the installed printers, and the
 * radio buttons and checks decide which of the fit, rows and columns controls are enabled. The
 * Properties button edits the device mode of whichever printer is selected at that moment.
 * DoDataExchange moves the choices between fields and controls. CreatePrinterDC builds a device
 * context from the stored printer name, using the edited device mode only if it belongs to that
 * same printer.
 */
#include "PrintDialog.h"

#include "ViewerIds.h"

namespace ttx::display {

// The default printer is the initial choice, so the first exchange can select it in the list; it
// is empty when there is none.
CPrintDialog::CPrintDialog() : CDialog(IDD_PRINT) { m_choices.printer = DefaultPrinterName(); }

BOOL CPrintDialog::OnInit() {
  FillPrinterList();
  const BOOL result = CDialog::OnInit();
  // Runs after the base initialisation, so the enabling follows the radio and check states the
  // controls hold by then.
  EnableControls();
  return result;
}

void CPrintDialog::FillPrinterList() {
  const HWND list = Item(IDC_PRINT_PRINTER);
  for (const std::wstring& name : InstalledPrinterNames())
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

bool CPrintDialog::OnButtonClicked(UINT id) {
  switch (id) {
    case IDC_PRINT_THIS_SUBPAGE:
    case IDC_PRINT_ALL_SUBPAGES:
    case IDC_PRINT_FIT:
      EnableControls();
      return true;
    case IDC_PRINT_PROPERTIES:
      EditProperties();
      return true;
    default:
      return CDialog::OnButtonClicked(id);
  }
}

void CPrintDialog::EnableControls() {
  const bool all = IsDlgButtonChecked(Hwnd(), IDC_PRINT_ALL_SUBPAGES) == BST_CHECKED;
  const bool fit = IsDlgButtonChecked(Hwnd(), IDC_PRINT_FIT) == BST_CHECKED;
  EnableWindow(Item(IDC_PRINT_FIT), all);
  // Example: with all sub pages and fit checked, fit stays enabled but rows and columns are
  // disabled; with this sub page only, all three are disabled.
  EnableWindow(Item(IDC_PRINT_ROWS), all && !fit);
  EnableWindow(Item(IDC_PRINT_COLUMNS), all && !fit);
}

void CPrintDialog::EditProperties() {
  // The selection is read straight from the combo box into a local copy, leaving m_choices
  // untouched, so cancelling the dialog keeps the earlier choice; with no selection, no properties
  // dialog is shown.
  std::wstring printer = m_choices.printer;
  ui::CDataExchange(Hwnd(), ui::CDataExchange::Direction::kFromControls).ComboSelection(IDC_PRINT_PRINTER, printer);
  if (!printer.empty()) EditPrinterProperties(Hwnd(), printer, m_devMode);
}

void CPrintDialog::DoDataExchange(const ui::CDataExchange& exchange) {
  exchange.ComboSelection(IDC_PRINT_PRINTER, m_choices.printer);
  exchange.Radio(IDC_PRINT_THIS_SUBPAGE, m_choices.range);
  exchange.Check(IDC_PRINT_FIT, m_choices.fit);
  // Rows and columns are held to the range 1 to kMaxGrid.
  exchange.Integer(IDC_PRINT_ROWS, m_choices.rows, 1, kMaxGrid);
  exchange.Integer(IDC_PRINT_COLUMNS, m_choices.columns, 1, kMaxGrid);
  exchange.Radio(IDC_PRINT_MONOCHROME, m_choices.colours);
}

HDC CPrintDialog::CreatePrinterDC() const {
  if (m_choices.printer.empty()) return nullptr;
  // For gives null unless the stored device mode was made for this printer, and CreatePrinterDC
  // then uses the driver's defaults.
  return display::CreatePrinterDC(m_choices.printer, m_devMode.For(m_choices.printer));
}

}  // namespace ttx::display
