/*
 * Draws the viewer's icons, link cursor and splash, plus its toolbar and favourites image strips,
 * into CRaster pictures. It encodes them with the ImageFiles writers, and ViewerArtFiles returns
 * them by file name. Most shapes are predicates over pixel-centre coordinates, painted with
 * FillShape, which also outlines them; small details are filled rectangles or text art. Pictures
 * in a strip are drawn side by side by shifting each predicate's x by its cell's left edge. Icons
 * start from the kIconClear background and the cursor from magenta, and the same colours are named
 * as transparent when the files are encoded.
 */
#include "ViewerArt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "BlockFont.h"

namespace ttx::art {

namespace {

// Teletext's colours and a few shades for outlines.
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kRed = 0xFF0000;
constexpr Rgb kGreen = 0x00FF00;
constexpr Rgb kYellow = 0xFFFF00;
constexpr Rgb kBlue = 0x0000FF;
constexpr Rgb kMagenta = 0xFF00FF;
constexpr Rgb kCyan = 0x00FFFF;
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBezel = 0x5A5A5A;
constexpr Rgb kIconClear = 0x010203;  // stands for transparent while drawing icons

using Point = std::pair<double, double>;

// Even-odd test: counts the polygon edges crossed by a ray running right from (x, y). The first
// condition keeps only edges that span y, which also keeps horizontal edges out of the division.
// The polygon must not be empty, since j starts at size() - 1.
bool InPolygon(const std::vector<Point>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool InRect(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// A point is inside when it lies in the square and within `radius` of the nearest point of the
// square shrunk by `radius` on every side. With size 32 and radius 4, (1, 1) is 4.24 from (4, 4)
// and falls outside, which rounds the corner.
bool InRoundedRect(double x, double y, double size, double radius) {
  const double cx = std::clamp(x, radius, size - radius);
  const double cy = std::clamp(y, radius, size - radius);
  return InRect(x, y, 0, 0, size, size) && std::hypot(x - cx, y - cy) <= radius;
}

// The FastText row: red, green, yellow, cyan side by side.
void DrawFastTextRow(CRaster& picture, int left, int top, int width, int height, int gap) {
  const Rgb colours[] = {kRed, kGreen, kYellow, kCyan};
  // Integer division drops the remainder: width 26 with gap 1 gives blocks of 5 at 3, 9, 15 and
  // 21, ending at 26 rather than 29.
  const int each = (width - 3 * gap) / 4;
  for (int i = 0; i < 4; ++i) picture.FillRect(left + i * (each + gap), top, each, height, colours[i]);
}

// A teletext screen: black with a bezel, the page number, a mosaic "T" and
// the FastText row.
CRaster PageIcon(int size) {
  CRaster picture(size, size, kIconClear);
  const double radius = size / 8.0;
  picture.FillShape([&](double x, double y) { return InRoundedRect(x, y, size, radius); }, kBlack, kBezel);
  // From here on the positions are fixed pixels laid out for the 32-pixel icon; smaller sizes get
  // a simpler picture laid out for 16.
  if (size >= 32) {
    const std::map<char, Rgb> white = {{'#', kWhite}};
    // Dots and spaces are not in the palette, so only the '#' pixels are painted over the black
    // screen.
    picture.DrawArt(4, 4, {".#. ### ###", "##. #.# #.#", ".#. #.# #.#", ".#. #.# #.#", "### ### ###"}, white);
    picture.FillRect(20, 5, 8, 3, kCyan);
    for (int block = 0; block < 5; ++block) picture.FillRect(6 + 4 * block, 11, 3, 3, kYellow);
    for (int block = 0; block < 2; ++block) picture.FillRect(14, 15 + 4 * block, 3, 3, kYellow);
    DrawFastTextRow(picture, 3, 26, 26, 3, 1);
  } else {
    picture.FillRect(4, 3, 8, 2, kYellow);
    picture.FillRect(7, 5, 2, 6, kYellow);
    DrawFastTextRow(picture, 2, 12, 12, 2, 0);
  }
  return picture;
}

// A folder in 16-unit coordinates scaled to `size`; `open` tilts the front.
void DrawFolder(CRaster& picture, int left, int size, bool open) {
  const double unit = size / 16.0;
  // Maps a picture pixel to folder units relative to the cell. With size 16 the unit is 1, so x 20
  // in the cell starting at 16 gives u = 4. Every FillShape below scans the whole picture, and
  // points outside this cell's units fail the tests.
  auto at = [&](double x, double y) { return Point{(x - left) / unit, y / unit}; };
  constexpr Rgb kFolderOutline = 0x8A6A12;
  picture.FillShape([&](double x, double y) {
    const auto [u, v] = at(x, y);
    // The tab and the back of the folder as one shape, drawn first so the front below covers its
    // lower part.
    return InRect(u, v, 1, 2, 7, 5) || InRect(u, v, 1, 4, 15, 14);
  }, 0xE8B923, kFolderOutline);
  if (open) {
    // The top edge of the open front starts further right than its bottom edge, which makes the
    // front look tilted.
    const std::vector<Point> front = {{3, 7}, {16, 7}, {14, 14}, {1, 14}};
    picture.FillShape([&](double x, double y) {
      const auto [u, v] = at(x, y);
      return InPolygon(front, u, v);
    }, 0xFFE27A, kFolderOutline);
  } else {
    picture.FillShape([&](double x, double y) {
      const auto [u, v] = at(x, y);
      return InRect(u, v, 1, 6, 15, 14);
    }, 0xFFD54A, kFolderOutline);
  }
}

CRaster FolderIcon(int size) {
  CRaster picture(size, size, kIconClear);
  DrawFolder(picture, 0, size, false);
  return picture;
}

// The favourites images, 16 x 16 each: folder, open folder, root folder
// (a folder with a star) and a page.
CRaster FavoritesImages() {
  CRaster strip(64, 16, kFavoritesMask);
  DrawFolder(strip, 0, 16, false);
  DrawFolder(strip, 16, 16, true);
  DrawFolder(strip, 32, 16, false);
  std::vector<Point> star;
  // Ten points alternate between radius 4.6 and 2.0, 36 degrees apart, starting straight up. They
  // are centred at (40, 10) in the third cell, so the star sits over the folder's lower half.
  for (int i = 0; i < 10; ++i) {
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 ? 2.0 : 4.6;
    star.push_back({32 + 8 + r * std::cos(angle), 10 + r * std::sin(angle)});
  }
  strip.FillShape([&](double x, double y) { return InPolygon(star, x, y); }, kRed, 0x7A0000);
  // The page: a small teletext screen.
  strip.FillShape([](double x, double y) { return InRect(x, y, 50, 1, 62, 15); }, kBlack, kBezel);
  strip.FillRect(52, 3, 3, 1, kWhite);
  strip.FillRect(56, 3, 4, 1, kYellow);
  strip.FillRect(52, 5, 8, 1, kCyan);
  strip.FillRect(52, 7, 6, 1, kGreen);
  strip.FillRect(52, 9, 7, 1, kWhite);
  DrawFastTextRow(strip, 52, 12, 8, 1, 0);
  return strip;
}

// A pointing hand, black outline and white fill, tip of the finger at (5, 0).
CRaster LinkCursor() {
  // LinkCursor is encoded with magenta as transparent, so every pixel the art leaves alone shows
  // through.
  CRaster picture(32, 32, kMagenta);
  picture.DrawArt(0, 0, {
      "     XX          ",
      "    XooX         ",
      "    XooX         ",
      "    XooX         ",
      "    XooX         ",
      "    XooXXX       ",
      "    XooXooXXX    ",
      "    XooXooXooXX  ",
      " XX XooXooXooXoX ",
      "XooXXooooooooXoX ",
      "XoooXooooooooooX ",
      " XooXooooooooooX ",
      "  XoXooooooooooX ",
      "  XooooooooooooX ",
      "   XoooooooooooX ",
      "   XooooooooooX  ",
      "    XoooooooooX  ",
      "    XoooooooooX  ",
      "     XooooooooX  ",
      "     XooooooooX  ",
      "     XXXXXXXXXX  ",
  }, {{'X', kBlack}, {'o', kWhite}});
  return picture;
}

// The toolbar's images, 23 x 24 each: Back, Forward, Home, Refresh, Full
// Screen, Font.
CRaster ToolBarImages() {
  constexpr int kWidth = 23;
  // Six 23-pixel cells side by side make a 138 x 24 strip; each image's predicate is shifted by
  // its cell's left edge.
  CRaster strip(6 * kWidth, 24, kToolBarMask);
  auto arrow = [](double x, double y) {
    return InPolygon({{2, 12}, {11, 3}, {11, 21}}, x, y) || InRect(x, y, 10.5, 8, 21, 16);
  };
  constexpr Rgb kArrow = 0x2E9E3E, kArrowOutline = 0x145A1E;
  // The arrow reaches x = 21 at most, and the test x < kWidth keeps the back arrow in the first
  // cell.
  strip.FillShape([&](double x, double y) { return x < kWidth && arrow(x, y); }, kArrow, kArrowOutline);
  strip.FillShape([&](double x, double y) {
    // The forward arrow mirrors the back arrow: x is reflected about the second cell's right edge,
    // so x = 45.5 reads the arrow at 0.5.
    return x >= kWidth && x < 2 * kWidth && arrow(2 * kWidth - x, y);
  }, kArrow, kArrowOutline);

  const double home = 2 * kWidth;
  // Home is drawn wall, roof, door, each over the one before: the roof covers the wall's top and
  // the door is painted on the wall.
  strip.FillShape([&](double x, double y) { return InRect(x - home, y, 4, 11, 19, 22); }, 0xF2E6C9, 0x6B5B3A);
  strip.FillShape([&](double x, double y) {
    return InPolygon({{11.5, 1.5}, {0.5, 12.5}, {22.5, 12.5}}, x - home, y);
  }, 0xD0312D, 0x6E1210);
  strip.FillShape([&](double x, double y) { return InRect(x - home, y, 9, 15, 14, 22); }, 0x8B5A2B, 0x4A2E12);

  const double refresh = 3 * kWidth;
  strip.FillShape([&](double x, double y) {
    const double dx = x - refresh - 11.5, dy = y - 12.5;
    const double r = std::hypot(dx, dy);
    const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    // A ring of radius 5 to 9 around (11.5, 12.5). With y growing downwards, -90 degrees is
    // straight up, so the gap from -90 to -30 opens at the top right, where the arrowhead triangle
    // sits.
    const bool ring = r >= 5 && r <= 9 && !(angle > -90 && angle < -30);
    return ring || InPolygon({{11, 0.5}, {11, 10.5}, {17, 5.5}}, x - refresh, y);
  }, 0x2B6CD4, 0x12306A);

  const int screen = 4 * kWidth;
  strip.FillShape([&](double x, double y) { return InRect(x - screen, y, 1, 2, 22, 18); }, 0x3A3A3A, 0x101010);
  // The screen inside the monitor, then its stand and foot, then a page header, a text line and
  // the FastText row drawn on the screen.
  strip.FillRect(screen + 3, 4, 17, 12, kBlack);
  strip.FillRect(screen + 9, 18, 5, 3, 0x5A5A5A);
  strip.FillRect(screen + 5, 21, 13, 2, 0x3A3A3A);
  strip.FillRect(screen + 7, 7, 3, 2, kYellow);
  strip.FillRect(screen + 11, 7, 5, 2, kCyan);
  strip.FillRect(screen + 7, 10, 9, 1, kWhite);
  DrawFastTextRow(strip, screen + 4, 13, 15, 2, 1);
  // Corners that point outwards: the page grows to the whole screen.
  const std::map<char, Rgb> white = {{'#', kWhite}};
  strip.DrawArt(screen + 3, 4, {"##", "#"}, white);
  strip.DrawArt(screen + 18, 4, {"##", " #"}, white);

  // Font: a capital A in dark gold beside a small black a.
  const int font = 5 * kWidth;
  strip.DrawArt(font + 2, 2, {
      "      XX         ",
      "      XX         ",
      "     XXXX        ",
      "     XXXX        ",
      "    XX  XX       ",
      "    XX  XX       ",
      "   XX    XX      ",
      "   XXXXXXXX      ",
      "  XX      XX     ",
      "  XX      XX     ",
      " XX        XX    ",
      "XXXX      XXXX   ",
  }, {{'X', 0x8A7A00}});
  strip.DrawArt(font + 11, 13, {
      " oooo  ",
      "o    o ",
      "     o ",
      " ooooo ",
      "o    o ",
      "o   oo ",
      " ooo o ",
  }, {{'o', kBlack}});
  return strip;
}

// The splash: a teletext screen with the product's name in block letters.
CRaster Splash() {
  constexpr int kWidth = 480, kHeight = 280;
  CRaster picture(kWidth, kHeight, kBlack);
  DrawBlockText(picture, 12, 8, "P100", kWhite, 2, 0);
  // Right-aligned: the text's width is measured back from the right margin of 12.
  DrawBlockText(picture, kWidth - 12 - BlockTextWidth("TELETEXT", 2), 8, "TELETEXT", kYellow, 2, 0);

  // A band of separated mosaic: cyan blocks on blue, rising and falling.
  picture.FillRect(0, 30, kWidth, 34, kBlue);
  for (int column = 0; column * 8 < kWidth; ++column) {
    // Each column's block count, between 1 and 8, follows a sine of the column number and so forms
    // a wave. Column 0 has sin 0 and gets 4 blocks.
    const int height = 1 + static_cast<int>(3.5 + 3.5 * std::sin(column * 0.35));
    // Blocks stack upwards from y 56, 4 pixels apart. Blocks of 6 x 3 in 8 x 4 cells leave the
    // blue gaps of separated mosaic.
    for (int row = 0; row < height; ++row) picture.FillRect(column * 8 + 1, 60 - (row + 1) * 4, 6, 3, kCyan);
  }

  const std::string title = "OBSIDANE", subtitle = "TELETEXT", maker = "VELMOR TESSALINE";
  // Centred: at pitch 7 an eight-letter word is 8 x 6 x 7 - 7 = 329 pixels wide, so it starts at
  // (480 - 329) / 2 = 75.
  DrawBlockText(picture, (kWidth - BlockTextWidth(title, 7)) / 2, 82, title, kYellow, 7, 1);
  DrawBlockText(picture, (kWidth - BlockTextWidth(subtitle, 7)) / 2, 144, subtitle, kCyan, 7, 1);
  picture.FillRect(60, 206, kWidth - 120, 2, kMagenta);
  DrawBlockText(picture, (kWidth - BlockTextWidth(maker, 2)) / 2, 218, maker, kWhite, 2, 0);
  // Four blocks across the width less 8-pixel margins: (464 - 24) / 4 = 110 pixels each.
  DrawFastTextRow(picture, 8, 248, kWidth - 16, 20, 8);
  return picture;
}

}  // namespace

std::vector<ArtFile> ViewerArtFiles() {
  // The icon rasters are locals because IconImage holds pointers to them; they must outlive the
  // IconFile calls below.
  const CRaster page32 = PageIcon(32), page16 = PageIcon(16);
  const CRaster folder32 = FolderIcon(32), folder16 = FolderIcon(16);
  std::vector<ArtFile> files;
  // Each icon holds the 32-pixel image first and then the 16-pixel one, both with kIconClear as
  // transparent.
  files.push_back({"page.ico", IconFile({{&page32, kIconClear}, {&page16, kIconClear}})});
  files.push_back({"folder.ico", IconFile({{&folder32, kIconClear}, {&folder16, kIconClear}})});
  // The hot spot (5, 0) is the finger tip in the cursor's art.
  files.push_back({"link.cur", CursorFile(LinkCursor(), kMagenta, 5, 0)});
  files.push_back({"splash.bmp", BitmapFile(Splash())});
  files.push_back({"favorites.bmp", BitmapFile(FavoritesImages())});
  files.push_back({"toolbar.bmp", BitmapFile(ToolBarImages())});
  return files;
}

}  // namespace ttx::art
