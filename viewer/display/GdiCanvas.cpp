/*
 * Gives the core's page renderer a GDI device context to draw on. BeginRender builds the
 * cell-sized font through CellLogFont and keeps it selected for the rest of the render. DrawRun
 * sets the colours for each run and, for a double-height run, selects a taller font for that call
 * only. BeginRender must come first, since DrawRun takes the cell width and row height it stores.
 */
#include "GdiCanvas.h"

#include <algorithm>
#include <utility>

namespace ttx::display {

namespace {

constexpr wchar_t kSmallFontFace[] = L"Courier New";
constexpr int32_t kSmallFontRowHeight = 12;

RECT ToRect(const PixelRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

CGdiCanvas::CGdiCanvas(HDC dc, std::wstring faceName) : m_dc(dc), m_faceName(std::move(faceName)) {}

LOGFONTW CGdiCanvas::CellLogFont(const std::wstring& faceName, int32_t cellHeight, int32_t cellWidth,
                                 int32_t baseRowHeight) {
  LOGFONTW font{};
  font.lfHeight = cellHeight;
  font.lfWidth = cellWidth;
  font.lfCharSet = DEFAULT_CHARSET;
  // For example, Courier New with a 10-pixel row gets NONANTIALIASED_QUALITY, while a 12-pixel row
  // or any other face gets DEFAULT_QUALITY.
  font.lfQuality = faceName == kSmallFontFace && baseRowHeight < kSmallFontRowHeight
                       ? NONANTIALIASED_QUALITY
                       : DEFAULT_QUALITY;
  // A longer name cannot be asked for: it is cut, as GDI would.
  const size_t length = std::min(faceName.size(), static_cast<size_t>(LF_FACESIZE - 1));
  std::copy_n(faceName.c_str(), length, font.lfFaceName);
  return font;
}

void CGdiCanvas::BeginRender(const CellFont& font) {
  // The old selection is dropped first, so the previous font is deselected before assigning m_font
  // deletes it.
  m_fontSelection.reset();
  m_cellFont = font;
  const LOGFONTW logFont = CellLogFont(m_faceName, font.height, font.width, font.height);
  m_font = com::CFont(CreateFontIndirectW(&logFont));
  // Without a font of its own the DC's current font draws the page.
  if (m_font) m_fontSelection.emplace(m_dc, m_font.Get());
}

void CGdiCanvas::FillRect(const PixelRect& rect, Colour colour) {
  com::FillSolidRect(m_dc, ToRect(rect), colour);
}

void CGdiCanvas::DrawRun(const TextRun& run, bool doubleHeight, Colour text, Colour background) {
  SetTextColor(m_dc, text);
  SetBkColor(m_dc, background);
  com::CFont runFont;
  // runSelection is declared after runFont and so is destroyed first, which deselects the
  // temporary font before it is deleted at the end of the call.
  std::optional<com::CSelection> runSelection;
  if (doubleHeight) {
    // The height comes from the run's own rectangle, while the width and the base row stay the
    // cell's, so glyphs stretch only vertically.
    const LOGFONTW logFont = CellLogFont(m_faceName, run.rect.Height(), m_cellFont.width, m_cellFont.height);
    runFont = com::CFont(CreateFontIndirectW(&logFont));
    if (runFont) runSelection.emplace(m_dc, runFont.Get());
  }
  const RECT area = ToRect(run.rect);
  // The count is clamped to the run's capacity, so a negative or oversized count cannot make
  // ExtTextOutW read past the characters or advances.
  const int count = std::clamp(run.count, 0, TextRun::kMaxCharacters);
  ExtTextOutW(m_dc, run.originX, run.originY, ETO_OPAQUE | ETO_CLIPPED, &area,
              reinterpret_cast<const wchar_t*>(run.characters), static_cast<UINT>(count), run.advances);
}

}  // namespace ttx::display
