// The viewer's GDI renderers over the page renderer core, checked by pixels
// in a render of the page window's shape with a remainder (39 x 10 + 7 by
// 25 x 12): the cell grid with separated mosaics and their 1-pixel gaps,
// the English bar's two rows, double height over the next row, flashing
// cells hidden by CFlashList::Hide, the process-wide alternate character
// set, and CPageBitmapRenderer's bitmap, its STGMEDIUM and the settings it
// passes on.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "DibSurface.h"
#include "GdiCanvas.h"
#include "GdiFlashList.h"
#include "GdiPageRenderer.h"
#include "HResultAssertions.h"
#include "PageBitmapRenderer.h"
#include "RenderTestSupport.h"

namespace ttxtest {
namespace {

using ttx::display::CFlashList;
using ttx::display::CPageBitmapRenderer;
using ttx::display::CPageRenderer;
using ttx::display::CPageRendererBase;

constexpr int kWidth = 39 * 10 + 7;
constexpr int kHeight = 25 * 12;
constexpr int kRowHeight = 12;
constexpr COLORREF kPoison = RGB(1, 2, 3);
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kWhite = 0xFFFFFF;

// The cell of byte position p (3-41) in row `row`: the first seven columns
// are 11 pixels wide, the others 10.
RECT Cell(int row, int p) {
  const int column = p - 3;
  const int left = column * 10 + std::min(column, 7);
  return RECT{left, row * kRowHeight, left + (column < 7 ? 11 : 10), (row + 1) * kRowHeight};
}

// `page` drawn by a CPageRenderer set up by `configure` onto a fresh surface.
PixelImage RenderDirect(const ttx::PageRecord& page,
                        const std::function<void(CPageRendererBase&)>& configure = {},
                        ttx::FlashList* flashes = nullptr) {
  CDibSurface surface(kWidth, kHeight, kPoison);
  EXPECT_TRUE(surface.IsValid());
  CPageRenderer renderer;
  if (configure) configure(renderer);
  EXPECT_TRUE(renderer.Render(surface.Dc(), page, ttx::kPageCells, kWidth, kHeight, flashes, nullptr));
  return surface.Pixels();
}

int Differences(const PixelImage& a, const PixelImage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

TEST(GdiPageRendererTest, SeparatedMosaicsShowTheCellGridWithTheirGaps) {
  // Red separated mosaics, every sixel set, from byte 4 on.
  const ttx::PageRecord page = MakePage({}, {{1, Code(0x11) + Code(0x1A) + std::string(38, '\x7F')}});
  const PixelImage image = RenderDirect(page);
  ASSERT_FALSE(image.Empty());
  EXPECT_TRUE(image.AllOf(Cell(1, 3).left, 12, Cell(1, 3).right, 24, kBlack)) << "the code's cell";
  for (int p = 4; p <= 41; ++p) {
    SCOPED_TRACE("byte " + std::to_string(p));
    const RECT cell = Cell(1, p);
    const int halfWidth = (cell.right - cell.left) / 2, third = kRowHeight / 3;
    const int xs[] = {cell.left, cell.left + halfWidth, cell.right};
    const int ys[] = {cell.top, cell.top + third, cell.top + 2 * third, cell.bottom};
    int red = 0;
    for (int column = 0; column < 2; ++column) {
      for (int row = 0; row < 3; ++row) {
        // Each sixel is shrunk by one pixel on every side.
        const int left = xs[column] + 1, right = xs[column + 1] - 1;
        const int top = ys[row] + 1, bottom = ys[row + 1] - 1;
        EXPECT_TRUE(image.AllOf(left, top, right, bottom, kRed)) << "sixel " << column << "," << row;
        red += (right - left) * (bottom - top);
      }
    }
    EXPECT_EQ(image.Count(cell.left, cell.top, cell.right, cell.bottom, kRed), red) << "red outside the sixels";
    EXPECT_EQ(image.Count(cell.left, cell.top, cell.right, cell.bottom, kBlack),
              (cell.right - cell.left) * kRowHeight - red)
        << "gaps not black";
  }
}

TEST(GdiPageRendererTest, BacktickIsATwoPixelBarOnEnglishPagesOnly) {
  // Yellow text, then 0x60 at byte 3.
  const std::vector<std::pair<int, std::string>> rows{{2, Code(0x03) + "`"}};
  const RECT cell = Cell(2, 3);
  const int middle = cell.top + kRowHeight / 2;

  const auto isBar = [&](const PixelImage& image) {
    return image.AllOf(cell.left, middle - 1, cell.right, middle + 1, kYellow) &&
           image.AllOf(cell.left, cell.top, cell.right, middle - 1, kBlack) &&
           image.AllOf(cell.left, middle + 1, cell.right, cell.bottom, kBlack);
  };
  const PixelImage english = RenderDirect(MakePage({}, rows));
  ASSERT_FALSE(english.Empty());
  EXPECT_TRUE(isBar(english));

  // German: a degree sign, a glyph of the font.
  HeaderFields german;
  german.nationalOption = 1;
  const PixelImage glyph = RenderDirect(MakePage(german, rows));
  ASSERT_FALSE(glyph.Empty());
  EXPECT_FALSE(isBar(glyph));
  EXPECT_FALSE(glyph.AllOf(cell.left, cell.top, cell.right, cell.bottom, kBlack)) << "no glyph";
}

TEST(GdiPageRendererTest, DoubleHeightRowCoversTheNextRow) {
  const ttx::PageRecord page =
      MakePage({}, {{5, Code(0x0D) + "HHHH"}, {6, std::string(30, 'X')}});
  const PixelImage image = RenderDirect(page);
  ASSERT_FALSE(image.Empty());
  const RECT first = Cell(5, 3);
  EXPECT_LT(image.Count(first.left, 6 * kRowHeight, Cell(5, 6).right, 7 * kRowHeight, kBlack),
            (Cell(5, 6).right - first.left) * kRowHeight)
      << "the double-height letters reach into row 6's band";
  EXPECT_TRUE(image.AllOf(Cell(5, 8).left, 5 * kRowHeight, Cell(5, 31).right, 7 * kRowHeight, kBlack))
      << "row 6's text was drawn under the double-height row";
  EXPECT_FALSE(image.AllOf(0, 7 * kRowHeight, kWidth, 8 * kRowHeight, kPoison)) << "row 7 not drawn";
}

TEST(GdiPageRendererTest, FlashListHidesEachFlashingCellWithItsBackground) {
  // Red background from byte 3, white flashing text from byte 5.
  const ttx::PageRecord page =
      MakePage({}, {{3, Code(0x01) + Code(0x1D) + Code(0x07) + Code(0x08) + "FLASH"}, {4, "STEADY"}});
  CDibSurface surface(kWidth + 20, kHeight + 20, kPoison);
  ASSERT_TRUE(surface.IsValid());
  CFlashList flashes;
  CPageRenderer renderer;
  ASSERT_TRUE(renderer.Render(surface.Dc(), page, ttx::kPageCells, kWidth, kHeight, &flashes, nullptr));
  ASSERT_EQ(flashes.Cells().size(), 37u) << "bytes 5-41 of row 3";
  const PixelImage before = surface.Pixels();
  ASSERT_GT(before.Count(Cell(3, 6).left, Cell(3, 6).top, Cell(3, 10).right, Cell(3, 10).bottom, kWhite), 0);

  // The page image sits at the window's margins in the window.
  flashes.SetOffset(7, 5);
  flashes.Hide(nullptr, surface.Dc());
  PixelImage expected = before;
  for (const ttx::FlashCell& cell : flashes.Cells()) {
    EXPECT_EQ(cell.Background, kRed);
    for (int y = cell.Top + 5; y < cell.Top + 5 + cell.Height; ++y) {
      for (int x = cell.Left + 7; x < cell.Left + 7 + cell.Width; ++x) {
        expected.pixels[static_cast<size_t>(y) * expected.width + x] = kRed;
      }
    }
  }
  EXPECT_EQ(Differences(surface.Pixels(), expected), 0);
}

class AlternateCharacterSetTest : public testing::TestWithParam<bool> {
 protected:
  void TearDown() override { ttx::display::fAlternateCharacterSet = false; }
};

// Code 0x5B of a page in national option 7 is a Greek capital upsilon with
// dialytika in the normal set and A with circumflex in the alternate
// (Rumanian) one: the cell holds exactly the glyph of that character.
TEST_P(AlternateCharacterSetTest, EveryRenderReadsTheProcessWideFlag) {
  ttx::display::fAlternateCharacterSet = GetParam();
  HeaderFields greek;
  greek.nationalOption = 7;
  const PixelImage image = RenderDirect(MakePage(greek, {{4, " ["}}));
  ASSERT_FALSE(image.Empty());

  const RECT cell = Cell(4, 3);
  CDibSurface reference(kWidth, kHeight, kPoison);
  {
    ttx::display::CGdiCanvas canvas(reference.Dc(), L"Lucida Console");
    canvas.BeginRender({kRowHeight, kWidth / 39});
    ttx::TextRun run;
    run.characters[0] = GetParam() ? u'\u00C2' : u'\u03AB';
    run.advances[0] = cell.right - cell.left;
    run.count = 1;
    run.originX = cell.left;
    run.originY = cell.top;
    run.rect = {cell.left, cell.top, cell.right, cell.bottom};
    canvas.DrawRun(run, false, kWhite, kBlack);
  }
  const PixelImage expected = reference.Pixels();
  int different = 0;
  for (int y = cell.top; y < cell.bottom; ++y) {
    for (int x = cell.left; x < cell.right; ++x) different += image.At(x, y) != expected.At(x, y);
  }
  EXPECT_EQ(different, 0);
  EXPECT_GT(expected.Count(cell.left, cell.top, cell.right, cell.bottom, kBlack), 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, AlternateCharacterSetTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Alternate" : "Normal";
                         });

// ---- CPageBitmapRenderer ---------------------------------------------------------

STGMEDIUM PoisonedMedium() {
  STGMEDIUM medium;
  medium.tymed = 0xDEAD;
  medium.hBitmap = reinterpret_cast<HBITMAP>(static_cast<intptr_t>(0x1234));
  medium.pUnkForRelease = reinterpret_cast<IUnknown*>(static_cast<intptr_t>(0x5678));
  return medium;
}

TEST(PageBitmapRendererTest, HandsOverABitmapOfTheSizeInAGdiMedium) {
  const ttx::PageRecord page = MakePage({}, {{3, Code(0x08) + "FLASH"}, {4, Code(0x11) + "\x7F\x7F"}});
  CPageBitmapRenderer renderer;
  CFlashList flashes;
  STGMEDIUM medium = PoisonedMedium();
  ASSERT_HR(renderer.RenderToBitmap(page, ttx::kPageCells, kWidth, kHeight, &flashes, nullptr, &medium), S_OK);
  EXPECT_EQ(medium.tymed, 16u) << "TYMED_GDI";
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(medium.hBitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, kWidth);
  EXPECT_EQ(info.bmHeight, kHeight);
  EXPECT_EQ(flashes.Cells().size(), 39u);

  // The picture is the direct render's; Render copies the same to a DC.
  const PixelImage direct = RenderDirect(page);
  EXPECT_EQ(Differences(BitmapPixels(medium.hBitmap), direct), 0);
  CDibSurface surface(kWidth, kHeight, kPoison);
  ASSERT_TRUE(renderer.Render(surface.Dc(), page, ttx::kPageCells, kWidth, kHeight, nullptr, nullptr));
  EXPECT_EQ(Differences(surface.Pixels(), direct), 0);

  // The caller owns the bitmap: releasing the medium deletes it.
  const HBITMAP handed = medium.hBitmap;
  ReleaseStgMedium(&medium);
  EXPECT_EQ(GetObjectType(handed), 0u);
}

TEST(PageBitmapRendererTest, ConvenienceFormRendersTheHeaderWithoutSinks) {
  HeaderFields fields;
  fields.text = "CLOCK 12:34:56";
  const ttx::PageRecord page = MakePage(fields, {});
  CPageBitmapRenderer renderer;
  STGMEDIUM medium = PoisonedMedium();
  ASSERT_HR(renderer.RenderToBitmap(page, ttx::kHeaderCells, kWidth, kRowHeight, &medium), S_OK);
  ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_GDI));
  const PixelImage header = BitmapPixels(medium.hBitmap);
  ReleaseStgMedium(&medium);
  ASSERT_EQ(header.height, kRowHeight);
  // Bytes 3-9 are drawn as spaces, the text starts at byte 10.
  EXPECT_TRUE(header.AllOf(0, 0, Cell(0, 10).left, kRowHeight, kBlack));
  EXPECT_LT(header.Count(Cell(0, 10).left, 0, Cell(0, 14).right, kRowHeight, kBlack),
            (Cell(0, 14).right - Cell(0, 10).left) * kRowHeight);
}

struct RefusedCase {
  const char* description;
  ttx::CellRange range;
  int32_t width;
  int32_t height;
};

const RefusedCase kRefused[] = {
    {"ZeroWidth", ttx::kPageCells, 0, kHeight},
    {"NegativeHeight", ttx::kPageCells, kWidth, -300},
    {"NarrowerThanTheColumns", ttx::kPageCells, 38, kHeight},
    {"InvertedRange", {0, 41, 24, 3}, kWidth, kHeight},
    {"RowOutside", {0, 3, 25, 41}, kWidth, kHeight},
};

class PageBitmapRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(PageBitmapRefusalTest, LeavesTheMediumEmptyAndNoStaleFlashCells) {
  const RefusedCase& c = GetParam();
  const ttx::PageRecord page = MakePage({}, {{3, Code(0x08) + "FLASH"}});
  CPageBitmapRenderer renderer;
  CFlashList flashes;
  STGMEDIUM medium{};
  ASSERT_HR(renderer.RenderToBitmap(page, ttx::kPageCells, kWidth, kHeight, &flashes, nullptr, &medium), S_OK);
  ReleaseStgMedium(&medium);
  ASSERT_FALSE(flashes.Cells().empty());

  medium = PoisonedMedium();
  EXPECT_HR(renderer.RenderToBitmap(page, c.range, c.width, c.height, &flashes, nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
  EXPECT_EQ(medium.hBitmap, nullptr);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  EXPECT_TRUE(flashes.Cells().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PageBitmapRefusalTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& param) { return param.param.description; });

TEST(PageBitmapRendererTest, NoMediumIsAPointerError) {
  CPageBitmapRenderer renderer;
  EXPECT_HR(renderer.RenderToBitmap(MakePage({}, {}), ttx::kPageCells, kWidth, kHeight, nullptr), E_POINTER);
}

// The bitmap renderer draws through a renderer that takes its FontName,
// Reveal and ShowUnboxed but keeps the default colours and Monochrome.
struct CarriedCase {
  const char* description;
  std::function<void(CPageRendererBase&)> set;
  bool carried;
};

const CarriedCase kCarried[] = {
    {"FontName", [](CPageRendererBase& r) { r.FontName = L"Liberation Serif"; }, true},
    {"Reveal", [](CPageRendererBase& r) { r.Reveal = true; }, true},
    {"ShowUnboxed", [](CPageRendererBase& r) { r.ShowUnboxed = true; }, true},
    {"Monochrome", [](CPageRendererBase& r) { r.Monochrome = true; }, false},
    {"Colours",
     [](CPageRendererBase& r) {
       r.ForegroundColour = 0xFF0000;
       r.BackgroundColour = 0x00FF00;
     },
     false},
};

class PageBitmapSettingsTest : public testing::TestWithParam<CarriedCase> {};

TEST_P(PageBitmapSettingsTest, DrawsAsTheDirectRendererWithWhatItCarries) {
  const CarriedCase& c = GetParam();
  // A subtitle page: a boxed caption with a concealed word, text outside the box.
  HeaderFields subtitle;
  subtitle.c6 = true;
  const ttx::PageRecord page = MakePage(
      subtitle, {{20, Code(0x0B) + Code(0x0B) + "BOXED " + Code(0x18) + "HIDDEN" + Code(0x0A) + Code(0x0A)},
                 {22, "OUTSIDE THE BOX"}});
  CPageBitmapRenderer renderer;
  c.set(renderer);
  STGMEDIUM medium{};
  ASSERT_HR(renderer.RenderToBitmap(page, ttx::kPageCells, kWidth, kHeight, &medium), S_OK);
  const PixelImage bitmap = BitmapPixels(medium.hBitmap);
  ReleaseStgMedium(&medium);

  const PixelImage plain = RenderDirect(page);
  const PixelImage withSetting = RenderDirect(page, c.set);
  ASSERT_GT(Differences(plain, withSetting), 0) << "the setting changes nothing on this page";
  EXPECT_EQ(Differences(bitmap, c.carried ? withSetting : plain), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, PageBitmapSettingsTest, testing::ValuesIn(kCarried),
                         [](const testing::TestParamInfo<CarriedCase>& param) { return param.param.description; });

}  // namespace
}  // namespace ttxtest
