// A PageCanvas for tests: records every call, paints the fills and run
// backgrounds into a pixel image of the output, spreads each run into its
// characters (each at the cell its advance gives), and notes every call that
// breaks the canvas contract or reaches outside the output.  Never linked
// into a deliverable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PageCanvas.h"

namespace ttxtest {

struct FillCall {
  ttx::PixelRect rect;
  ttx::Colour colour;
};

struct RunCall {
  ttx::TextRun run;
  bool doubleHeight;
  ttx::Colour text;
  ttx::Colour background;
  std::u16string Characters() const { return {run.characters, run.characters + run.count}; }
};

// One character of a run, placed at its cell.
struct DrawnCharacter {
  char16_t character;
  int32_t left, top, width;
  int32_t bottom;  // of the run rectangle
  bool doubleHeight;
  ttx::Colour text, background;
};

class RecordingCanvas final : public ttx::PageCanvas {
 public:
  RecordingCanvas(int32_t width, int32_t height);

  void BeginRender(const ttx::CellFont& font) override;
  void FillRect(const ttx::PixelRect& rect, ttx::Colour colour) override;
  void DrawRun(const ttx::TextRun& run, bool doubleHeight, ttx::Colour text, ttx::Colour background) override;

  int BeginCount() const { return m_begins; }
  const ttx::CellFont& Font() const { return m_font; }
  const std::vector<FillCall>& Fills() const { return m_fills; }
  const std::vector<RunCall>& Runs() const { return m_runs; }
  const std::vector<DrawnCharacter>& Characters() const { return m_characters; }
  int Calls() const { return m_begins + static_cast<int>(m_fills.size() + m_runs.size()); }
  // Calls that broke the contract, as text ("FillRect (0,0)-(5,700) outside 400x300").
  const std::vector<std::string>& Violations() const { return m_violations; }

  // The colour at pixel (x, y) after the fills and run backgrounds so far;
  // characters paint nothing.  Pixels never painted read kUnpainted.
  static constexpr ttx::Colour kUnpainted = 0xFF000000;
  ttx::Colour Pixel(int32_t x, int32_t y) const;
  // The characters whose cell starts at (left, top), in drawing order.
  std::vector<DrawnCharacter> CharactersAt(int32_t left, int32_t top) const;

 private:
  bool Inside(const ttx::PixelRect& rect) const;
  void Paint(const ttx::PixelRect& rect, ttx::Colour colour);
  void Violation(const std::string& what, const ttx::PixelRect& rect);

  int32_t m_width, m_height;
  int m_begins = 0;
  ttx::CellFont m_font;
  std::vector<ttx::Colour> m_pixels;
  std::vector<FillCall> m_fills;
  std::vector<RunCall> m_runs;
  std::vector<DrawnCharacter> m_characters;
  std::vector<std::string> m_violations;
};

}  // namespace ttxtest
