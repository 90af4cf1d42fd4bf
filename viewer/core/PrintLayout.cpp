/*
 * Places page pictures on printed sheets. UsableArea trims the margins from the printable area,
 * AutomaticGrid chooses rows and columns for a number of pictures, and PictureRect fits a 4:3
 * picture into one cell of a grid. PlacePicture ties these to a print job, using the count of
 * pictures already printed to pick the cell and the sheet boundaries. Each function recomputes the
 * area from the metrics and keeps no state.
 */
#include "PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace ttx {

namespace {

// Three quarters of an inch less what the printer cannot reach anyway.
int32_t Margin(int32_t pixelsPerInch, int32_t offset) { return std::max(pixelsPerInch * 3 / 4 - offset, 0); }

}  // namespace

PixelRect UsableArea(const PrinterMetrics& printer) {
  const int32_t x = Margin(printer.pixelsPerInchX, printer.offsetX);
  const int32_t y = Margin(printer.pixelsPerInchY, printer.offsetY);
  // The right and bottom edges are never less than the left and top, so the area is never
  // inverted. Example: 600 pixels per inch and offset 100 give a margin of 450 - 100 = 350; a
  // width of 4800 gives right 4450.
  return {x, y, std::max(printer.width - x, x), std::max(printer.height - y, y)};
}

SheetGrid AutomaticGrid(int32_t total, const PrinterMetrics& printer) {
  const PixelRect area = UsableArea(printer);
  // A total of zero or less is laid out as one picture.
  const int64_t pictures = std::max(total, 1);
  const int64_t thirdOfHeight = area.Height() / 3;
  // A quarter of the width, at least a pixel: a sheet too narrow for any
  // picture still gets a grid, and nothing divides by zero.
  const int64_t quarterOfWidth = std::max(area.Width() / 4, 1);
  // Rows r with r squared = pictures x (height / 3) / (width / 4) make each cell about 4:3.
  // Example: 6 pictures, height 3000, width 4000: r = sqrt(6) = 2.449, rounded to 2, giving 3
  // columns and a 2 x 3 grid with nothing left over.
  const double squareRows = std::sqrt(static_cast<double>(pictures * thirdOfHeight) / static_cast<double>(quarterOfWidth));
  SheetGrid grid;
  grid.rows = std::max(static_cast<int32_t>(std::lround(squareRows)), 1);
  grid.columns = static_cast<int32_t>(pictures / grid.rows);
  // When the rows do not divide the count, the grid grows by one column or one row; which one
  // depends on the area's shape and on whether growing the other dimension would still fall short.
  if (pictures % grid.rows != 0) {
    if (thirdOfHeight < quarterOfWidth) {
      if (int64_t{grid.rows} * (grid.columns + 1) < pictures)
        ++grid.rows;
      else
        ++grid.columns;
    } else {
      if (int64_t{grid.columns} * (grid.rows + 1) < pictures)
        ++grid.columns;
      else
        ++grid.rows;
    }
  }
  return grid;
}

PixelRect PictureRect(const PrinterMetrics& printer, SheetGrid grid, int32_t index) {
  if (grid.rows < 1 || grid.columns < 1 || index < 0 || index >= grid.Cells()) return {};
  const PixelRect area = UsableArea(printer);
  // Integer division; the leftover pixels at the right and bottom of the area stay unused.
  const int32_t cellWidth = area.Width() / grid.columns;
  const int32_t cellHeight = area.Height() / grid.rows;
  PixelRect cell{area.left + (index % grid.columns) * cellWidth, area.top + (index / grid.columns) * cellHeight, 0, 0};
  cell.right = cell.left + cellWidth;
  cell.bottom = cell.top + cellHeight;
  // A twelfth of an inch across and a sixteenth down between pictures.
  cell.left += printer.pixelsPerInchX / 12;
  cell.right -= printer.pixelsPerInchX / 12;
  cell.top += printer.pixelsPerInchY / 16;
  cell.bottom -= printer.pixelsPerInchY / 16;
  // The gaps can consume a small cell entirely; that cell gets no picture.
  if (cell.Width() <= 0 || cell.Height() <= 0) return {};
  int32_t width = cell.Width();
  int32_t height = cell.Height();
  // The limiting side decides. Example: a 900 x 600 cell gives 600 / 3 = 200 < 900 / 4 = 225, so
  // the width is cut to 800 and the picture is moved 50 pixels in from the left.
  if (height / 3 < width / 4)
    width = height * 4 / 3;
  else
    height = width * 3 / 4;
  const int32_t left = cell.left + (cell.Width() - width) / 2;
  return {left, cell.top, left + width, cell.top + height};
}

PicturePlacement PlacePicture(const PrinterMetrics& printer, const PrintJob& job, int32_t printed) {
  // The count printed so far is the picture's cell in the automatic grid.
  if (job.fitOnOneSheet) return {PictureRect(printer, AutomaticGrid(job.total, printer), printed), false, false};
  // At least one cell per sheet keeps the modulo from dividing by zero. Example: with a 2 x 2 grid
  // and 5 printed, the picture takes cell 1 of the second sheet.
  const int32_t perSheet = std::max(job.grid.Cells(), 1);
  const int32_t cell = printed % perSheet;
  return {PictureRect(printer, job.grid, cell), cell == 0, cell == perSheet - 1};
}

}  // namespace ttx
