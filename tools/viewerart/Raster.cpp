/*
 * Stores pixels in one row-major vector, indexed y * width + x. Set drops any point outside the
 * picture, and FillRect, FillShape, DrawArt and Crop all draw through it, so shapes may lie partly
 * off the picture. Reads through At are not clipped, so the part Crop copies must lie inside the
 * source picture.
 */
#include "Raster.h"

namespace ttx::art {

CRaster::CRaster(int width, int height, Rgb background)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, background) {}

void CRaster::Set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<size_t>(y) * m_width + x] = colour;
}

void CRaster::FillRect(int left, int top, int width, int height, Rgb colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) Set(x, y, colour);
  }
}

void CRaster::FillShape(const std::function<bool(double x, double y)>& inside, Rgb fill, Rgb outline) {
  // Sampled at pixel centres: pixel (3, 4) is inside when inside(3.5, 4.5) holds.
  auto in = [&](int x, int y) { return inside(x + 0.5, y + 0.5); };
  for (int y = 0; y < m_height; ++y) {
    for (int x = 0; x < m_width; ++x) {
      if (!in(x, y)) continue;
      // Neighbours are tested against the shape itself, even beyond the picture's edge. A pixel is
      // therefore outlined only where the shape ends, and a shape covering the whole picture gets
      // no outline at the border.
      const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
      Set(x, y, edge ? outline : fill);
    }
  }
}

void CRaster::DrawArt(int left, int top, const std::vector<std::string>& rows, const std::map<char, Rgb>& palette) {
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t column = 0; column < rows[row].size(); ++column) {
      const auto colour = palette.find(rows[row][column]);
      if (colour != palette.end()) Set(left + static_cast<int>(column), top + static_cast<int>(row), colour->second);
    }
  }
}

CRaster CRaster::Crop(int left, int top, int width, int height) const {
  CRaster part(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) part.Set(x, y, At(left + x, top + y));
  }
  return part;
}

}  // namespace ttx::art
