// Printing pages: subpages drawn one after another on a printer's device
// context as one document, "Teletext Page", placed on sheets by the print
// layout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PageRecord.h"
#include "PrintLayout.h"

namespace ttx::display {

struct PagePrintJob {
  std::wstring fontName;
  bool monochrome = true;       // black on white, colour codes ignored; else the screen's colours
  bool fitOnOneSheet = false;   // every picture on one sheet in the automatic grid
  SheetGrid grid;               // cells of a sheet otherwise
  std::vector<uint8_t> subPages;  // the subpage indices to print, in order
};

// Fetches subpage `index` into `record`; false when it cannot be had.
using SubPageSource = std::function<bool(uint8_t index, PageRecord& record)>;

// The printer's page in the layout's terms, from the device context's
// capabilities.
PrinterMetrics MetricsOf(HDC printer);

// Prints the job's subpages that `source` gives on `printer`; a subpage it
// cannot give takes no place.  Concealed text is printed.  Nothing, not
// even a document, for a job without subpages; false when the document
// cannot be started.
bool PrintPages(HDC printer, const PagePrintJob& job, const SubPageSource& source);

}  // namespace ttx::display
