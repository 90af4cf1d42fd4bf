// The recording canvas of the renderer tests.
#include "RecordingCanvas.h"

#include <sstream>

namespace ttxtest {

using ttx::Colour;
using ttx::PixelRect;

// Negative sizes are clamped to 0, and every pixel starts as kUnpainted so tests can tell painted
// areas from untouched ones.
RecordingCanvas::RecordingCanvas(int32_t width, int32_t height)
    : m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), kUnpainted) {}

void RecordingCanvas::BeginRender(const ttx::CellFont& font) {
  // BeginRender must come first; a call after any other is recorded as a violation, but it is
  // still counted and its font is still taken.
  if (Calls() != 0) m_violations.push_back("BeginRender after other calls");
  ++m_begins;
  m_font = font;
}

void RecordingCanvas::FillRect(const PixelRect& rect, Colour colour) {
  if (m_begins == 0) m_violations.push_back("FillRect before BeginRender");
  // The fill is recorded before it is checked, so a rectangle outside the canvas shows up in the
  // list and as a violation but paints nothing.
  m_fills.push_back({rect, colour});
  if (!Inside(rect)) return Violation("FillRect", rect);
  Paint(rect, colour);
}

void RecordingCanvas::DrawRun(const ttx::TextRun& run, bool doubleHeight, Colour text, Colour background) {
  if (m_begins == 0) m_violations.push_back("DrawRun before BeginRender");
  m_runs.push_back({run, doubleHeight, text, background});
  // A run is recorded even when it is rejected; a bad character count or an off-canvas rectangle
  // stops it before any painting.
  if (run.count <= 0 || run.count > ttx::TextRun::kMaxCharacters) {
    return m_violations.push_back("DrawRun with " + std::to_string(run.count) + " characters");
  }
  if (!Inside(run.rect)) return Violation("DrawRun", run.rect);
  // A mismatched origin is only noted; the run is still painted and its characters are still
  // recorded.
  if (run.originX != run.rect.left || run.originY != run.rect.top) Violation("DrawRun origin off its rectangle", run.rect);
  Paint(run.rect, background);
  int32_t left = run.originX;
  // Characters are placed left to right from originX by their advances: an origin of 10 with
  // advances 8, 8, 8 gives lefts 10, 18 and 26 and ends at 34, which must equal rect.right.
  for (int i = 0; i < run.count; ++i) {
    m_characters.push_back({run.characters[i], left, run.originY, run.advances[i], run.rect.bottom, doubleHeight,
                            text, background});
    left += run.advances[i];
  }
  if (left != run.rect.right) Violation("DrawRun advances do not fill the rectangle", run.rect);
}

Colour RecordingCanvas::Pixel(int32_t x, int32_t y) const {
  // Reads outside the canvas return kUnpainted instead of failing.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return kUnpainted;
  return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

std::vector<DrawnCharacter> RecordingCanvas::CharactersAt(int32_t left, int32_t top) const {
  std::vector<DrawnCharacter> found;
  for (const DrawnCharacter& c : m_characters) {
    // Only characters whose top-left corner matches exactly are returned.
    if (c.left == left && c.top == top) found.push_back(c);
  }
  return found;
}

bool RecordingCanvas::Inside(const PixelRect& rect) const {
  // A rectangle passes only when it is non-empty and lies wholly within the canvas; (0,0)-(5,5) on
  // a 4x4 canvas fails on its right and bottom edges.
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         rect.right <= m_width && rect.bottom <= m_height;
}

void RecordingCanvas::Paint(const PixelRect& rect, Colour colour) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = colour;
    }
  }
}

void RecordingCanvas::Violation(const std::string& what, const PixelRect& rect) {
  std::ostringstream text;
  // Produces messages such as "FillRect (0,0)-(5,5) in 4x4".
  text << what << " (" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ") in "
       << m_width << "x" << m_height;
  m_violations.push_back(text.str());
}

}  // namespace ttxtest
