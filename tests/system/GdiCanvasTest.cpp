// The page renderer's GDI canvas, drawn into a 32-bit DIB poisoned with an
// odd colour and read back pixel by pixel: the render font (its fields, the
// small Courier New rule, its selection for the whole render and its
// deletion), the faces the viewer asks for as this Wine installs them,
// filled rectangles, and text runs (opaque run rectangle, characters on
// their cells by the advances, clipping, double height).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "GdiCanvas.h"
#include "TextConversion.h"

namespace {

using ttx::Narrow;
using ttx::display::CGdiCanvas;
using ttxtest::CDibSurface;
using ttxtest::PixelImage;

constexpr COLORREF kPoison = RGB(1, 2, 3);
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kMagenta = 0xFA00FA;
constexpr COLORREF kWhite = 0xFFFFFF;

// A run of `text` from (x, y), every cell `cellWidth` wide and `height` tall.
ttx::TextRun MakeRun(const std::u16string& text, int32_t x, int32_t y, int32_t cellWidth, int32_t height) {
  ttx::TextRun run;
  for (char16_t c : text) {
    run.characters[run.count] = c;
    run.advances[run.count] = cellWidth;
    ++run.count;
  }
  run.originX = x;
  run.originY = y;
  run.rect = {x, y, x + cellWidth * run.count, y + height};
  return run;
}

// Pixels of a rectangle that are not `colour`: the ink of characters.
int InkIn(const PixelImage& image, int left, int top, int right, int bottom, COLORREF background) {
  return (right - left) * (bottom - top) - image.Count(left, top, right, bottom, background);
}

// Everything outside [left, right) x [top, bottom) still holds the poison.
void ExpectUntouchedOutside(const PixelImage& image, int left, int top, int right, int bottom) {
  int touched = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      touched += !inside && image.At(x, y) != kPoison;
    }
  }
  EXPECT_EQ(touched, 0) << "pixels drawn outside (" << left << "," << top << ")-(" << right << "," << bottom << ")";
}

// `run` drawn alone on a fresh width x height surface by a canvas of `face`
// whose render font is `font`.
PixelImage DrawAlone(int width, int height, const wchar_t* face, ttx::CellFont font, const ttx::TextRun& run,
                     bool doubleHeight, COLORREF text, COLORREF background) {
  CDibSurface surface(width, height, kPoison);
  EXPECT_TRUE(surface.IsValid());
  CGdiCanvas canvas(surface.Dc(), face);
  canvas.BeginRender(font);
  canvas.DrawRun(run, doubleHeight, text, background);
  return surface.Pixels();
}

struct FontCase {
  const char* description;
  const wchar_t* face;
  int32_t height;
  int32_t width;
  BYTE quality;
};

const FontCase kFontCases[] = {
    {"CourierNewUnder12", L"Courier New", 11, 7, NONANTIALIASED_QUALITY},
    {"CourierNewAt12", L"Courier New", 12, 8, DEFAULT_QUALITY},
    {"LucidaConsoleSmall", L"Lucida Console", 8, 5, DEFAULT_QUALITY},
    {"CourierNewSpelledOtherwise", L"courier new", 8, 5, DEFAULT_QUALITY},
    {"PageWindowSize", L"Lucida Console", 20, 12, DEFAULT_QUALITY},
};

class RenderFontTest : public testing::TestWithParam<FontCase> {};

TEST_P(RenderFontTest, IsTheCellFontSelectedForTheRenderAndDeletedAfter) {
  const FontCase& c = GetParam();
  CDibSurface surface(64, 64, kPoison);
  ASSERT_TRUE(surface.IsValid());
  const HGDIOBJ before = GetCurrentObject(surface.Dc(), OBJ_FONT);
  HGDIOBJ renderFont = nullptr;
  {
    CGdiCanvas canvas(surface.Dc(), c.face);
    canvas.BeginRender({c.height, c.width});
    renderFont = GetCurrentObject(surface.Dc(), OBJ_FONT);
    ASSERT_NE(renderFont, before);
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(renderFont, sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWidth, c.width);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfQuality, c.quality);
    EXPECT_EQ(Narrow(font.lfFaceName), Narrow(c.face));
    const LONG zeroLongs[] = {font.lfEscapement, font.lfOrientation, font.lfWeight};
    for (LONG value : zeroLongs) EXPECT_EQ(value, 0);
    const BYTE zeroBytes[] = {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfOutPrecision,
                              font.lfClipPrecision, font.lfPitchAndFamily};
    for (BYTE value : zeroBytes) EXPECT_EQ(value, 0);

    // Runs, double height or not, leave the render font selected.
    canvas.DrawRun(MakeRun(u"AB", 0, 0, c.width, 2 * c.height), true, kWhite, kBlue);
    EXPECT_EQ(GetCurrentObject(surface.Dc(), OBJ_FONT), renderFont);
    canvas.DrawRun(MakeRun(u"AB", 0, 0, c.width, c.height), false, kWhite, kBlue);
    EXPECT_EQ(GetCurrentObject(surface.Dc(), OBJ_FONT), renderFont);
  }
  EXPECT_EQ(GetCurrentObject(surface.Dc(), OBJ_FONT), before);
  EXPECT_EQ(GetObjectType(renderFont), 0u) << "the render font outlived its canvas";
}

INSTANTIATE_TEST_SUITE_P(Faces, RenderFontTest, testing::ValuesIn(kFontCases),
                         [](const testing::TestParamInfo<FontCase>& param) { return param.param.description; });

// The viewer asks for its faces by name; the Wine prefixes of the tests and
// of `make run` map both to an installed fixed-pitch face under that name.
TEST(ViewerFaceTest, LucidaConsoleAndCourierNewAreFixedPitchFacesOfTheirName) {
  for (const wchar_t* face : {L"Lucida Console", L"Courier New"}) {
    SCOPED_TRACE(Narrow(face));
    CDibSurface surface(8, 8, kPoison);
    const LOGFONTW logFont = CGdiCanvas::CellLogFont(face, 20, 12, 20);
    ttx::com::CFont font(CreateFontIndirectW(&logFont));
    ASSERT_TRUE(font);
    ttx::com::CSelection selection(surface.Dc(), font.Get());
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(surface.Dc(), LF_FACESIZE, selected);
    EXPECT_EQ(Narrow(selected), Narrow(face));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(surface.Dc(), &metrics));
    // TMPF_FIXED_PITCH set means variable pitch.
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "got a proportional face";
  }
}

TEST(GdiCanvasFillTest, FillsExactlyTheHalfOpenRectangle) {
  struct Fill {
    ttx::PixelRect rect;
    COLORREF colour;
  };
  const Fill fills[] = {{{3, 4, 10, 9}, kMagenta}, {{10, 9, 11, 10}, kYellow}, {{20, 0, 32, 2}, kBlue},
                        {{40, 5, 40, 20}, kWhite}};  // empty: draws nothing
  CDibSurface surface(48, 24, kPoison);
  ASSERT_TRUE(surface.IsValid());
  CGdiCanvas canvas(surface.Dc(), L"Lucida Console");
  canvas.BeginRender({20, 12});
  for (const Fill& fill : fills) canvas.FillRect(fill.rect, fill.colour);

  const PixelImage image = surface.Pixels();
  int filled = 0;
  for (const Fill& fill : fills) {
    const ttx::PixelRect& r = fill.rect;
    EXPECT_TRUE(image.AllOf(r.left, r.top, r.right, r.bottom, fill.colour))
        << "rectangle at " << r.left << "," << r.top << " of colour 0x" << std::hex << fill.colour;
    filled += r.Width() * r.Height();
  }
  EXPECT_EQ(image.Count(0, 0, image.width, image.height, kPoison), image.width * image.height - filled);
}

// Cells of 20 pixels for a font 10 pixels wide: only the advances put the
// second H on the third cell.
TEST(GdiCanvasRunTest, FillsTheRunOpaquelyAndPutsEachCharacterOnItsCell) {
  const PixelImage image =
      DrawAlone(90, 40, L"Lucida Console", {20, 10}, MakeRun(u"H H", 10, 5, 20, 20), false, kWhite, kBlue);
  ExpectUntouchedOutside(image, 10, 5, 70, 25);
  EXPECT_GT(InkIn(image, 10, 5, 30, 25, kBlue), 10) << "first cell";
  EXPECT_TRUE(image.AllOf(30, 5, 50, 25, kBlue)) << "the space's cell";
  EXPECT_GT(InkIn(image, 50, 5, 70, 25, kBlue), 10) << "third cell";
}

// Without anti-aliasing (small Courier New) the ink is exactly the text
// colour.
TEST(GdiCanvasRunTest, DrawsInTheGivenColours) {
  const PixelImage image =
      DrawAlone(40, 20, L"Courier New", {11, 7}, MakeRun(u"HM", 0, 0, 7, 11), false, kYellow, kMagenta);
  const int ink = image.Count(0, 0, 14, 11, kYellow);
  EXPECT_GT(ink, 10);
  EXPECT_EQ(ink + image.Count(0, 0, 14, 11, kMagenta), 14 * 11) << "colours other than text and background";
}

// Characters far wider than their cells stop at the run's right edge.
TEST(GdiCanvasRunTest, ClipsToTheRunRectangle) {
  const PixelImage image =
      DrawAlone(60, 40, L"Lucida Console", {20, 16}, MakeRun(u"WWW", 4, 10, 4, 20), false, kWhite, kBlue);
  ExpectUntouchedOutside(image, 4, 10, 16, 30);
  EXPECT_GT(InkIn(image, 4, 10, 16, 30, kBlue), 10);
}

// A band two rows tall: the double-height font fills it, a normal one stays
// in the top row with the band filled below it.
TEST(GdiCanvasRunTest, DoubleHeightRunsUseAFontAsTallAsTheBand) {
  for (bool doubleHeight : {true, false}) {
    SCOPED_TRACE(doubleHeight ? "double height" : "normal height");
    const PixelImage image = DrawAlone(40, 50, L"Lucida Console", {20, 12}, MakeRun(u"HI", 0, 5, 12, 40),
                                       doubleHeight, kWhite, kBlue);
    ExpectUntouchedOutside(image, 0, 5, 24, 45);
    EXPECT_GT(InkIn(image, 0, 5, 24, 25, kBlue), 10) << "top row of the band";
    const int lowerInk = InkIn(image, 0, 25, 24, 45, kBlue);
    if (doubleHeight) {
      EXPECT_GT(lowerInk, 10) << "bottom row of the band";
    } else {
      EXPECT_EQ(lowerInk, 0) << "bottom row of the band";
    }
  }
}

}  // namespace
