// A page canvas that writes HTML: every fill and every run of characters
// becomes an element placed at its pixel position inside the render's box,
// in drawing order, so later elements cover earlier ones as later drawing
// does on a device context.  Runs keep their characters as text, one cell
// box per character at the cell's advance, so a page can be selected,
// copied and searched in a browser.
//
// The markup assumes the style sheet of HtmlStyle (kPageStyle) and a box
// element around it whose font the writer sets from Font(): fills are <i>
// elements, runs <span class="run"> (class "dh" for double height) holding
// one <s> per character.
#pragma once

#include <string>

#include "PageCanvas.h"

namespace ttx::render {

// "#rrggbb" of a 0x00BBGGRR colour.
std::string CssColour(Colour colour);

class CHtmlCanvas final : public PageCanvas {
 public:
  void BeginRender(const CellFont& font) override;
  void FillRect(const PixelRect& rect, Colour colour) override;
  void DrawRun(const TextRun& run, bool doubleHeight, Colour text, Colour background) override;

  // The render's font, as BeginRender gave it.
  const CellFont& Font() const { return m_font; }
  // The elements drawn since BeginRender.
  const std::string& Markup() const { return m_markup; }

 private:
  void AppendBox(const PixelRect& rect);

  CellFont m_font;
  std::string m_markup;
};

}  // namespace ttx::render
