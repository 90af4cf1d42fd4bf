// The splash picture's lettering: capitals and digits of a 5 x 7 dot font
// drawn as teletext-style blocks, each dot a square with a dark gap around
// it, as separated mosaic graphics look on a teletext screen.
#pragma once

#include <string>

#include "Raster.h"

namespace ttx::art {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;

// Draws `text` with its top-left at (left, top); each dot is a square of
// `pitch` pixels of which the last `gap` rows and columns stay unpainted.
// Characters without a glyph draw as a space.
void DrawBlockText(CRaster& picture, int left, int top, const std::string& text, Rgb colour, int pitch, int gap);

// Width in pixels of `text` drawn with `pitch` (one empty column between letters).
int BlockTextWidth(const std::string& text, int pitch);

}  // namespace ttx::art
