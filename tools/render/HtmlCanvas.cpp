// A page canvas that writes HTML (see HtmlCanvas.h).
#include "HtmlCanvas.h"

#include <cstdio>

#include "HtmlText.h"

namespace ttx::render {
namespace {

// Code 0x7F of the G0 sets is a solid block in teletext fonts; as text it
// would be DEL, which browsers do not draw.
constexpr char32_t kTeletextBlock = 0x7F;
constexpr char32_t kFullBlock = 0x2588;

}  // namespace

std::string CssColour(Colour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>(colour >> 8 & 0xFF), static_cast<unsigned>(colour >> 16 & 0xFF));
  return text;
}

void CHtmlCanvas::BeginRender(const CellFont& font) {
  m_font = font;
  m_markup.clear();
}

void CHtmlCanvas::AppendBox(const PixelRect& rect) {
  m_markup += "left:" + std::to_string(rect.left) + "px;top:" + std::to_string(rect.top) +
              "px;width:" + std::to_string(rect.Width()) + "px;height:" + std::to_string(rect.Height()) + "px";
}

void CHtmlCanvas::FillRect(const PixelRect& rect, Colour colour) {
  m_markup += "<i style=\"";
  AppendBox(rect);
  m_markup += ";background:" + CssColour(colour) + "\"></i>";
}

void CHtmlCanvas::DrawRun(const TextRun& run, bool doubleHeight, Colour text, Colour background) {
  m_markup += doubleHeight ? "<span class=\"run dh\" style=\"" : "<span class=\"run\" style=\"";
  AppendBox(run.rect);
  m_markup += ";color:" + CssColour(text) + ";background:" + CssColour(background);
  // A double-height glyph is the normal glyph stretched to twice its
  // height (the style sheet scales it), so its line is half the run's.
  if (doubleHeight) {
    const int32_t height = run.rect.Height();
    m_markup += ";line-height:" + std::to_string(height / 2) + (height % 2 ? ".5px" : "px");
  }
  m_markup += "\">";
  const int count = run.count < 0 ? 0 : run.count > TextRun::kMaxCharacters ? TextRun::kMaxCharacters : run.count;
  for (int i = 0; i < count; ++i) {
    m_markup += run.advances[i] == m_font.width ? "<s>"
                                                : "<s style=\"width:" + std::to_string(run.advances[i]) + "px\">";
    const char32_t c = run.characters[i];
    AppendHtmlCharacter(m_markup, c == kTeletextBlock ? kFullBlock : c);
    m_markup += "</s>";
  }
  m_markup += "</span>";
}

}  // namespace ttx::render
