// The drawing surface of the page renderer.  The renderer core decides every
// pixel rule (cell grid, attributes, mosaics, runs); a canvas only fills
// rectangles and draws runs of characters.  The viewer implements it over a
// GDI device context, tests record the calls, and the HTML export writes
// markup from them.
//
// Coordinates are pixels relative to the render origin (the top left corner
// of the output); rectangles are half open: right and bottom are excluded.
// Colours are 0x00BBGGRR values, the layout of a Windows COLORREF.
#pragma once

#include <cstdint>

namespace ttx {

using Colour = uint32_t;

struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

// Characters waiting to be drawn with one text-output call.  Every character
// sits on its own cell: advances[i] is the width of the cell of characters[i].
struct TextRun {
  static constexpr int kMaxCharacters = 64;

  char16_t characters[kMaxCharacters];
  int32_t advances[kMaxCharacters];
  int count = 0;
  int32_t originX = 0;  // left and top of the first cell
  int32_t originY = 0;
  PixelRect rect;       // the run's cells; bottom = top + the row's current height
};

// The font of a render: `height` and `width` of the character cell in pixels.
struct CellFont {
  int32_t height = 0;
  int32_t width = 0;
  bool operator==(const CellFont&) const = default;
};

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;

  // Called once at the start of a render, before any drawing: the font of
  // the whole render (the base row height and base column width).
  virtual void BeginRender(const CellFont& font) = 0;

  // Fills `rect` with `colour`.
  virtual void FillRect(const PixelRect& rect, Colour colour) = 0;

  // Draws `run` opaquely: run.rect is filled with `background`, then the
  // characters are drawn from the origin with their advances in `text`,
  // clipped to run.rect.  With `doubleHeight` the run is drawn in a font as
  // tall as run.rect (and the render font's width), made for this run only;
  // otherwise in the render's font.
  virtual void DrawRun(const TextRun& run, bool doubleHeight, Colour text, Colour background) = 0;
};

}  // namespace ttx
