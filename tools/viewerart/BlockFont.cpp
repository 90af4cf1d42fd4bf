/*
 * Draws text in a 5 x 7 dot font stored as text art, one string per glyph row with '#' for a dot.
 * DrawBlockText walks the string, paints each dot of a known glyph as a square through
 * CRaster::FillRect and moves the pen on by six dot pitches. BlockTextWidth works out the same
 * advance without drawing, so callers can centre or right-align text before they draw it. The
 * glyph table is built once, on first use.
 */
#include "BlockFont.h"

#include <array>
#include <map>

namespace ttx::art {

namespace {

using Glyph = std::array<const char*, kGlyphRows>;

const std::map<char, Glyph>& Glyphs() {
  static const std::map<char, Glyph> glyphs = {
      {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
      {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
      {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
      {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
      {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
      {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
      {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
      {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
      {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
  };
  return glyphs;
}

}  // namespace

void DrawBlockText(CRaster& picture, int left, int top, const std::string& text, Rgb colour, int pitch, int gap) {
  int x = left;
  for (char character : text) {
    const auto glyph = Glyphs().find(character);
    if (glyph != Glyphs().end()) {
      for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphColumns; ++column) {
          if (glyph->second[row][column] != '#') continue;
          // The painted square is pitch - gap wide, anchored at the dot's top-left. With pitch 7
          // and gap 1 a dot is 6 x 6 with a 1-pixel dark seam on its right and below; with gap 0
          // neighbouring dots merge.
          picture.FillRect(x + column * pitch, top + row * pitch, pitch - gap, pitch - gap, colour);
        }
      }
    }
    x += (kGlyphColumns + 1) * pitch;
  }
}

int BlockTextWidth(const std::string& text, int pitch) {
  if (text.empty()) return 0;
  // The last character's trailing empty column is not counted: "TELETEXT" at pitch 2 is 8 x 6 x 2
  // - 2 = 94 pixels.
  return static_cast<int>(text.size()) * (kGlyphColumns + 1) * pitch - pitch;
}

}  // namespace ttx::art
