// The system's printers as the viewer uses them: whether there is one at
// all (the Print command), the list the print dialog offers, the driver's
// document properties, and the device context a job prints on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ttx::display {

// A local or connected printer is installed.
bool PrinterInstalled();

// The names of every local and connected printer (information level 2),
// each once, in the order the system lists them.
std::vector<std::wstring> InstalledPrinterNames();

// The default printer's name; empty when there is none.
std::wstring DefaultPrinterName();

// A device mode of one printer's driver, as its document-properties dialog
// returned it.  It belongs to that printer: another driver reads the
// private part after the public fields differently.
struct PrinterDevMode {
  std::wstring printer;
  std::vector<uint8_t> bytes;

  const DEVMODEW* For(const std::wstring& name) const;
};

// Shows the document-properties dialog of printer `name`, owned by `owner`,
// starting from `devMode` when it belongs to that printer.  On OK `devMode`
// becomes the one the dialog returned; otherwise, or when the printer or
// its driver cannot be reached, it stays as it was.
void EditPrinterProperties(HWND owner, const std::wstring& name, PrinterDevMode& devMode);

// A device context of printer `name` from its driver, name and port
// (information level 2) and `devMode` (null for the driver's defaults);
// null when the printer cannot be found or the context not be made.  The
// caller deletes it.
HDC CreatePrinterDC(const std::wstring& name, const DEVMODEW* devMode);

}  // namespace ttx::display
