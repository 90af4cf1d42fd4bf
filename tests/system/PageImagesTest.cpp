// Real pages through the GDI renderer at the page window's size (39 x 12 by
// 25 x 20 pixels), saved as screenshots (build/win/screenshots/PageImages-
// NAME.png) for people to look at, with the facts of each picture that no
// font can blur checked pixel by pixel: mosaic sixels, backgrounds, double
// height bands, boxes on subtitle and newsflash pages, Greek letters.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "DibSurface.h"
#include "GdiCanvas.h"
#include "HResultAssertions.h"
#include "PageBitmapRenderer.h"
#include "PixelImage.h"
#include "RenderTestSupport.h"
#include "Screenshot.h"
#include "ServiceModel.h"
#include "ServiceTransmitter.h"
#include "TestPaths.h"

namespace ttxtest {
namespace {

constexpr int kCellWidth = 12, kCellHeight = 20;
constexpr int kWidth = 39 * kCellWidth, kHeight = 25 * kCellHeight;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;

// Left and top of the cell of byte position p (3-41) in row `row`.
int CellLeft(int p) { return (p - 3) * kCellWidth; }
int RowTop(int row) { return row * kCellHeight; }

class PageImagesTest : public EngineTest {
 protected:
  void SetUp() override { ASSERT_HR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // `page` rendered as the page window renders it, saved as PageImages-NAME.
  static PixelImage RenderAndSave(const ttx::PageRecord& page, const std::string& name) {
    ttx::display::CPageBitmapRenderer renderer;
    STGMEDIUM medium{};
    EXPECT_HR(renderer.RenderToBitmap(page, ttx::kPageCells, kWidth, kHeight, &medium), S_OK);
    if (medium.tymed != TYMED_GDI) return {};
    EXPECT_HR(SaveScreenshot(medium.hBitmap, "PageImages-" + name), S_OK);
    PixelImage image = BitmapPixels(medium.hBitmap);
    ReleaseStgMedium(&medium);
    return image;
  }

  // Subpage `index` of a page of the BBC2 archive, fed whole into the engine.
  std::optional<ttx::PageRecord> Bbc2Page(int magazine, int page, int index) {
    const std::string path = SharedDataFile("t42/BBC2-19840529-sq.t42");
    if (path.empty()) return std::nullopt;
    FeedInFrames(engine, ReadT42(path), 20);
    return Retrieve(magazine, page, index);
  }

  // The first whole transmission of a page of the demo service (`make run`'s).
  static std::optional<ttx::PageRecord> DemoPage(int magazine, int page) {
    const ttx::gen::Service service = ttx::gen::BuildService({.seed = 1, .station = "QORTEL"});
    ttx::gen::CServiceTransmitter transmitter(service, {});
    std::vector<ttx::gen::Packet> field;
    for (int fields = 0; fields < 50 * 120; ++fields) {
      transmitter.NextField(field);
      const auto sent = transmitter.Delivered().find({magazine, page, 0});
      if (sent == transmitter.Delivered().end()) continue;
      ttx::PageRecord record = ClearedRecord();
      PlaceRow(record, sent->second.header);
      for (const Packet& packet : sent->second.packets) PlaceRow(record, packet);
      return record;
    }
    return std::nullopt;
  }
};

bool RowHolds(const ttx::PageRecord& page, int row, int code) {
  const uint8_t* bytes = row == 0 ? page.Header : page.Display[row - 1];
  for (int p = 2; p < ttx::kPacketSize; ++p) {
    if ((bytes[p] & 0x7F) == code) return true;
  }
  return false;
}

// Drawn nowhere but inside boxes: a row without a start box code (that is
// not the lower half of a boxed double-height row) is black from edge to
// edge, and the boxed text is not.
void ExpectOnlyBoxesDrawn(const PixelImage& image, const ttx::PageRecord& page) {
  int boxedRows = 0;
  for (int row = 0; row < 25; ++row) {
    const bool boxed = RowHolds(page, row, 0x0B) ||
                       (row > 1 && RowHolds(page, row - 1, 0x0D) && RowHolds(page, row - 1, 0x0B));
    if (boxed) {
      ++boxedRows;
      continue;
    }
    EXPECT_TRUE(image.AllOf(0, RowTop(row), kWidth, RowTop(row + 1), kBlack)) << "row " << row << " drawn";
  }
  EXPECT_GT(boxedRows, 0);
  EXPECT_FALSE(image.AllOf(0, 0, kWidth, kHeight, kBlack)) << "the box's text is not drawn";
}

// Every pixel of row `row`'s band is one of `first` and `second`, and both
// occur: mosaics, which no font draws.
void ExpectOnlyMosaicColours(const PixelImage& image, int row, COLORREF first, COLORREF second) {
  const int top = RowTop(row), bottom = RowTop(row + 1);
  const int firsts = image.Count(0, top, kWidth, bottom, first);
  const int seconds = image.Count(0, top, kWidth, bottom, second);
  EXPECT_GT(firsts, 0);
  EXPECT_GT(seconds, 0);
  EXPECT_EQ(firsts + seconds, kWidth * kCellHeight) << "row " << row << " holds other colours";
}

TEST_F(PageImagesTest, Bbc2MosaicPage298) {
  const auto page = Bbc2Page(2, 0x98, 0);
  if (!page) GTEST_SKIP() << "BBC2 recording not present";
  const PixelImage image = RenderAndSave(*page, "bbc2-298-mosaics");
  ASSERT_FALSE(image.Empty());
  // Row 1: red mosaics 0x70, the two bottom sixels: the bottom third red.
  for (int p = 3; p <= 41; ++p) {
    SCOPED_TRACE("byte " + std::to_string(p));
    const int left = CellLeft(p), top = RowTop(1), third = kCellHeight / 3;
    EXPECT_TRUE(image.AllOf(left, top, left + kCellWidth, top + 2 * third, kBlack));
    EXPECT_TRUE(image.AllOf(left, top + 2 * third, left + kCellWidth, top + kCellHeight, kRed));
  }
}

TEST_F(PageImagesTest, Bbc2DoubleHeightPage200) {
  const auto page = Bbc2Page(2, 0x00, 0);
  if (!page) GTEST_SKIP() << "BBC2 recording not present";
  const PixelImage image = RenderAndSave(*page, "bbc2-200-double-height");
  ASSERT_FALSE(image.Empty());
  // Row 7: blue background from byte 3, double height at byte 4, green
  // "News" from byte 6; the band is rows 7 and 8.
  const int top = RowTop(7), middle = RowTop(8), bottom = RowTop(9);
  EXPECT_TRUE(image.AllOf(CellLeft(3), top, CellLeft(6), bottom, kBlue)) << "the codes' cells";
  const int lowerInk = kCellWidth * 4 * kCellHeight - image.Count(CellLeft(6), middle, CellLeft(10), bottom, kBlue);
  EXPECT_GT(lowerInk, 20) << "\"News\" does not reach into row 8's half of the band";
}

TEST_F(PageImagesTest, DemoIndexPage100) {
  const auto page = DemoPage(1, 0x00);
  ASSERT_TRUE(page);
  const PixelImage image = RenderAndSave(*page, "demo-100");
  ASSERT_FALSE(image.Empty());
  ExpectOnlyMosaicColours(image, 1, kRed, kBlack);  // the magazine's banner
}

TEST_F(PageImagesTest, DemoNewsflashPage150) {
  const auto page = DemoPage(1, 0x50);
  ASSERT_TRUE(page);
  const PixelImage image = RenderAndSave(*page, "demo-150-newsflash");
  ASSERT_FALSE(image.Empty());
  ExpectOnlyBoxesDrawn(image, *page);
}

TEST_F(PageImagesTest, DemoSubtitlePage888) {
  const auto page = DemoPage(0, 0x88);
  ASSERT_TRUE(page);
  const PixelImage image = RenderAndSave(*page, "demo-888-subtitle");
  ASSERT_FALSE(image.Empty());
  ExpectOnlyBoxesDrawn(image, *page);
}

// Codes of Greek letters U+0390-U+03CE in the Greek G0 set.
std::string GreekCodes(const std::u16string& text) {
  std::string codes;
  for (char16_t c : text) codes += c == u' ' ? ' ' : static_cast<char>(c - 0x0390 + 0x40);
  return codes;
}

// `text` drawn straight onto a canvas as a run from byte 3 of `row`.
PixelImage ReferenceRow(const std::u16string& text, int row, COLORREF colour) {
  CDibSurface surface(kWidth, kHeight, kBlack);
  ttx::display::CGdiCanvas canvas(surface.Dc(), L"Lucida Console");
  canvas.BeginRender({kCellHeight, kCellWidth});
  ttx::TextRun run;
  for (char16_t c : text) {
    run.characters[run.count] = c;
    run.advances[run.count++] = kCellWidth;
  }
  run.originX = CellLeft(3);
  run.originY = RowTop(row);
  run.rect = {run.originX, run.originY, run.originX + run.count * kCellWidth, RowTop(row + 1)};
  canvas.DrawRun(run, false, colour, kBlack);
  return surface.Pixels();
}

// A page in national option 7 (normal set): its letters are Greek, each
// exactly the glyph of its character.
TEST_F(PageImagesTest, GreekPage) {
  const std::u16string small = u"αβγδεζηθικλμνξοπρστυφχψω";
  const std::string header = GreekCodes(u"ΕΛΛΗΝΙΚΑ");
  HeaderFields greek;
  greek.nationalOption = 7;
  greek.text = header;
  const ttx::PageRecord page = MakePage(greek, {{2, Code(0x0D) + GreekCodes(u"ΚΑΛΗΜΕΡΑ ΚΟΣΜΕ")},
                                                {5, " " + GreekCodes(small)},
                                                {7, Code(0x06) + GreekCodes(u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ")}});
  const PixelImage image = RenderAndSave(page, "greek");
  ASSERT_FALSE(image.Empty());
  const PixelImage expected = ReferenceRow(small, 5, kWhite);
  int different = 0;
  for (int y = RowTop(5); y < RowTop(6); ++y) {
    for (int x = CellLeft(3); x < CellLeft(3) + static_cast<int>(small.size()) * kCellWidth; ++x) {
      different += image.At(x, y) != expected.At(x, y);
    }
  }
  EXPECT_EQ(different, 0);
}

}  // namespace
}  // namespace ttxtest
