// CRaster: an RGB picture in memory that the viewer's pictures are drawn
// into, with the few ways of drawing they need: rectangles, shapes given as
// a test of a point (filled and outlined), and sprites given as text art.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ttx::art {

// 0xRRGGBB.
using Rgb = std::uint32_t;

class CRaster {
 public:
  CRaster(int width, int height, Rgb background);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  Rgb At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  // Points outside the picture are left alone.
  void Set(int x, int y, Rgb colour);

  void FillRect(int left, int top, int width, int height, Rgb colour);

  // Every pixel whose centre lies inside `inside` (coordinates in pixels)
  // gets `fill`, and those of them next to an outside pixel get `outline`.
  void FillShape(const std::function<bool(double x, double y)>& inside, Rgb fill, Rgb outline);

  // Text art: one string a row, one character a pixel, drawn at (left,
  // top); characters missing from the palette (space) are left alone.
  void DrawArt(int left, int top, const std::vector<std::string>& rows, const std::map<char, Rgb>& palette);

  // A copy of the part at (left, top) of the given size.
  CRaster Crop(int left, int top, int width, int height) const;

 private:
  int m_width;
  int m_height;
  std::vector<Rgb> m_pixels;
};

}  // namespace ttx::art
