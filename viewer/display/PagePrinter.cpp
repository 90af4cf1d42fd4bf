/*
 * Prints a job's subpages as one printer document. PrintPages starts the document and asks
 * PlacePicture where each fetched subpage goes on the sheet grid. It opens and closes sheets as
 * each placement says, and DrawPicture draws each picture with a fresh CPageRenderer shifted to
 * the picture's corner. A subpage the source cannot give is skipped before placement, so the next
 * one takes its cell. When everything fits on one sheet, that sheet is opened before the loop.
 */
#include "PagePrinter.h"

#include "GdiPageRenderer.h"

namespace ttx::display {

namespace {

constexpr wchar_t kDocumentName[] = L"Teletext Page";

// A new renderer per picture takes the job's font. Reveal is always on, so concealed text is
// printed. Monochrome forces black text on white, whatever the renderer's defaults are.
void DrawPicture(HDC printer, const PagePrintJob& job, const PageRecord& page, const PixelRect& picture) {
  CPageRenderer renderer;
  renderer.FontName = job.fontName;
  renderer.Reveal = true;
  if (job.monochrome) {
    renderer.Monochrome = true;
    renderer.ForegroundColour = RGB(0, 0, 0);
    renderer.BackgroundColour = RGB(255, 255, 255);
  }
  // The renderer draws at the origin: the window origin moves so that the
  // origin is the picture's corner.
  POINT previous{};
  // Negative offsets make logical (0,0) land on the picture's corner: a picture at left 300, top
  // 200 gets origin (-300,-200). The previous origin is restored after the render so the shifts
  // never add up from one picture to the next.
  SetWindowOrgEx(printer, -picture.left, -picture.top, &previous);
  renderer.Render(printer, page, kPageCells, picture.Width(), picture.Height(), nullptr, nullptr);
  SetWindowOrgEx(printer, previous.x, previous.y, nullptr);
}

}  // namespace

PrinterMetrics MetricsOf(HDC printer) {
  return {GetDeviceCaps(printer, LOGPIXELSX),      GetDeviceCaps(printer, LOGPIXELSY),
          GetDeviceCaps(printer, HORZRES),         GetDeviceCaps(printer, VERTRES),
          GetDeviceCaps(printer, PHYSICALOFFSETX), GetDeviceCaps(printer, PHYSICALOFFSETY)};
}

bool PrintPages(HDC printer, const PagePrintJob& job, const SubPageSource& source) {
  if (job.subPages.empty()) return true;
  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = kDocumentName;
  if (StartDocW(printer, &document) <= 0) return false;
  const PrinterMetrics metrics = MetricsOf(printer);
  // The layout is sized by the number of subpages asked for, not by the number the source ends up
  // giving.
  const PrintJob layout{job.fitOnOneSheet, job.grid, static_cast<int32_t>(job.subPages.size())};
  bool sheetOpen = false;
  // With fitOnOneSheet the single sheet is opened here. A failed StartPage leaves sheetOpen false,
  // and no picture is drawn on it.
  if (job.fitOnOneSheet) sheetOpen = StartPage(printer) > 0;
  int32_t printed = 0;
  PageRecord page;
  for (const uint8_t index : job.subPages) {
    if (!source(index, page)) continue;
    const PicturePlacement placement = PlacePicture(metrics, layout, printed);
    // A sheet that fails to start is not drawn on, yet the picture still counts toward `printed`,
    // so later placements keep their cells.
    if (placement.startsSheet) sheetOpen = StartPage(printer) > 0;
    if (sheetOpen) DrawPicture(printer, job, page, placement.picture);
    ++printed;
    if (placement.endsSheet && sheetOpen) {
      EndPage(printer);
      sheetOpen = false;
    }
  }
  // Closes a last sheet that no placement ended, such as a grid left partly filled.
  if (sheetOpen) EndPage(printer);
  EndDoc(printer);
  // Only a failed StartDocW gives false; failed sheets still end with true.
  return true;
}

}  // namespace ttx::display
