// Pictures of pages on a printed sheet: the margins, the grid chosen for a
// number of pictures, and 4:3 pictures that stay inside the usable area and
// never overlap, on sheets of every shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PrintLayout.h"

namespace ttx {
namespace {

// A4 at 600 dpi with the usual unreachable edge of a sixth of an inch.
constexpr PrinterMetrics kA4Portrait{600, 600, 4960, 7016, 100, 100};
constexpr PrinterMetrics kA4Landscape{600, 600, 7016, 4960, 100, 100};

TEST(PrintLayoutTest, MarginsAreThreeQuartersOfAnInchLessTheUnreachableEdge) {
  EXPECT_EQ(UsableArea(kA4Portrait), (PixelRect{350, 350, 4610, 6666}));
  EXPECT_EQ(UsableArea({600, 300, 4960, 3508, 500, 300}), (PixelRect{0, 0, 4960, 3508}))
      << "an edge wider than the margin leaves none";
  EXPECT_EQ(UsableArea({600, 600, 500, 500, 0, 0}).Width(), 0) << "margins wider than the sheet leave no room";
}

TEST(PrintLayoutTest, OneSubPageFillsTheUsableWidthAtFourToThreeAtTheTop) {
  // The cell is the usable area less 1/12 inch across and 1/16 inch down.
  EXPECT_EQ(PictureRect(kA4Portrait, {1, 1}, 0), (PixelRect{400, 387, 4560, 387 + 3120}));
  // On a landscape sheet the height decides and the picture is centred.
  const PixelRect landscape = PictureRect(kA4Landscape, {1, 1}, 0);
  EXPECT_EQ(landscape.Height(), 4260 - 2 * 37);
  EXPECT_EQ(landscape.Width(), landscape.Height() * 4 / 3);
  EXPECT_LE(std::abs((landscape.left - 400) - (6616 - landscape.right)), 1) << "centred across";
}

TEST(PrintLayoutTest, AutomaticGridsForPortraitAndLandscapeSheets) {
  struct Case {
    int32_t total;
    PrinterMetrics printer;
    SheetGrid grid;
  };
  const Case cases[] = {
      {1, kA4Portrait, {1, 1}},  {5, kA4Portrait, {3, 2}},   {6, kA4Portrait, {3, 2}},
      {12, kA4Portrait, {6, 2}}, {5, kA4Landscape, {2, 3}}, {0, kA4Portrait, {1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AutomaticGrid(c.total, c.printer), c.grid) << c.total << " pictures on " << c.printer.width << " x "
                                                         << c.printer.height;
}

TEST(PrintLayoutTest, EveryPictureOfAnAutomaticGridHasItsOwnPlaceOnTheSheet) {
  const PrinterMetrics sheets[] = {kA4Portrait, kA4Landscape, {300, 300, 2480, 3508, 0, 0}, {96, 96, 200, 3000, 0, 0},
                                   {600, 600, 900, 900, 0, 0}};
  for (const PrinterMetrics& sheet : sheets) {
    const PixelRect area = UsableArea(sheet);
    for (int32_t total = 1; total <= 60; ++total) {
      const SheetGrid grid = AutomaticGrid(total, sheet);
      ASSERT_GE(grid.Cells(), total) << total << " on " << sheet.width << " x " << sheet.height;
      std::vector<PixelRect> placed;
      for (int32_t k = 0; k < total; ++k) {
        const PixelRect picture = PictureRect(sheet, grid, k);
        if (picture.Width() == 0) continue;  // a sheet too small for pictures this size
        EXPECT_TRUE(picture.left >= area.left && picture.right <= area.right && picture.top >= area.top &&
                    picture.bottom <= area.bottom)
            << "picture " << k << " of " << total;
        EXPECT_LE(std::abs(picture.Width() * 3 - picture.Height() * 4), 4) << "picture " << k << " of " << total;
        for (const PixelRect& other : placed)
          EXPECT_TRUE(picture.left >= other.right || other.left >= picture.right || picture.top >= other.bottom ||
                      other.top >= picture.bottom)
              << "picture " << k << " of " << total << " overlaps another";
        placed.push_back(picture);
      }
    }
  }
}

TEST(PrintLayoutTest, CellsOutsideTheGridHaveNoPicture) {
  EXPECT_EQ(PictureRect(kA4Portrait, {2, 2}, 4).Width(), 0);
  EXPECT_EQ(PictureRect(kA4Portrait, {2, 2}, -1).Width(), 0);
  EXPECT_EQ(PictureRect(kA4Portrait, {0, 2}, 0).Width(), 0);
}

TEST(PrintLayoutTest, PicturesOfAJobStartAndEndSheets) {
  struct Case {
    const char* description;
    PrintJob job;
    int32_t printed;
    int32_t cell;  // in the job's grid, or the automatic one
    bool startsSheet;
    bool endsSheet;
  };
  const Case cases[] = {
      {"one to a sheet", {false, {1, 1}, 3}, 2, 0, true, true},
      {"first of 2 x 2", {false, {2, 2}, 5}, 0, 0, true, false},
      {"middle of 2 x 2", {false, {2, 2}, 5}, 2, 2, false, false},
      {"last cell of 2 x 2", {false, {2, 2}, 5}, 3, 3, false, true},
      {"fifth of 2 x 2: a second sheet, top left", {false, {2, 2}, 5}, 4, 0, true, false},
      {"first fitted on one sheet", {true, {1, 1}, 5}, 0, 0, false, false},
      {"last fitted on one sheet", {true, {1, 1}, 5}, 4, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const PicturePlacement placement = PlacePicture(kA4Portrait, c.job, c.printed);
    const SheetGrid grid = c.job.fitOnOneSheet ? AutomaticGrid(c.job.total, kA4Portrait) : c.job.grid;
    EXPECT_EQ(placement.picture, PictureRect(kA4Portrait, grid, c.cell));
    EXPECT_EQ(placement.startsSheet, c.startsSheet);
    EXPECT_EQ(placement.endsSheet, c.endsSheet);
  }
}

}  // namespace
}  // namespace ttx
