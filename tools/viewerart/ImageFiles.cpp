/*
 * Encodes CRaster pictures as the bytes of .bmp, .ico and .cur files, entirely in memory. Every
 * multi-byte field is written little-endian through Put16 and Put32. Every pixel plane is written
 * bottom row first, with rows padded to four bytes as RowBytes computes. All three formats share
 * the 40-byte info header. Icons and cursors wrap their image bodies in a 6-byte directory and one
 * 16-byte entry per image, and the entries' offsets count from the start of the file.
 */
#include "ImageFiles.h"

namespace ttx::art {

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr Rgb kWhite = 0xFFFFFF;

void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4 bytes.
std::uint32_t RowBytes(int width, int bits) { return static_cast<std::uint32_t>((width * bits + 31) / 32 * 4); }

// BITMAPINFOHEADER; icons and cursors give twice the height (image and mask).
void PutInfoHeader(Bytes& out, int width, int height, int bits, std::uint32_t imageBytes, std::uint32_t colours) {
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);     // planes
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);     // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  // Palette entry count: 0 for the 24- and 32-bit images, which carry no palette, and 2 for the
  // cursor, whose black-and-white palette follows the header.
  Put32(out, colours);
  Put32(out, 0);
}

// A 1-bit plane, bottom row first: bit set where `on` holds.
template <typename Predicate>
void PutMask(Bytes& out, const CRaster& picture, Predicate on) {
  // Rows are padded to 32 bits: a 16-pixel mask row needs 2 bytes of bits but takes 4.
  const std::uint32_t rowBytes = RowBytes(picture.Width(), 1);
  for (int y = picture.Height() - 1; y >= 0; --y) {
    Bytes row(rowBytes, 0);
    for (int x = 0; x < picture.Width(); ++x) {
      // The leftmost pixel goes in the most significant bit, so x = 10 sets bit 0x20 of byte 1.
      if (on(picture.At(x, y))) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// ICONDIR (type 1 icon, 2 cursor) and ICONDIRENTRY records; the two words
// of an entry after the colour count are planes and bits for an icon, the
// hot spot for a cursor.
void PutDirectory(Bytes& out, unsigned type, unsigned count) {
  Put16(out, 0);
  Put16(out, type);
  Put16(out, count);
}

void PutEntry(Bytes& out, const CRaster& picture, unsigned word1, unsigned word2, std::uint32_t size,
              std::uint32_t offset) {
  out.push_back(static_cast<std::uint8_t>(picture.Width() & 0xFF));  // 256 is written as 0
  out.push_back(static_cast<std::uint8_t>(picture.Height() & 0xFF));
  out.push_back(0);  // colour count
  out.push_back(0);
  Put16(out, word1);
  Put16(out, word2);
  Put32(out, size);
  Put32(out, offset);
}

Bytes IconImageBytes(const IconImage& image) {
  const CRaster& picture = *image.picture;
  Bytes out;
  // Size of the colour part only. 32-bit rows need no padding, so a 32 x 32 icon counts 4096 bytes
  // here; the AND mask that follows is left out of this count.
  const std::uint32_t pixelBytes = RowBytes(picture.Width(), 32) * picture.Height();
  // The header's height covers the colour image and the mask together, so it is twice the
  // picture's height.
  PutInfoHeader(out, picture.Width(), picture.Height() * 2, 32, pixelBytes, 0);
  for (int y = picture.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb colour = picture.At(x, y);
      // Pixels of the transparent colour are marked twice: alpha 0 here and a set bit in the AND
      // mask written below.
      const bool clear = colour == image.transparent;
      Put32(out, clear ? 0 : (colour | 0xFF000000u));  // BGRA in memory order
    }
  }
  PutMask(out, picture, [&](Rgb colour) { return colour == image.transparent; });
  return out;
}

}  // namespace

Bytes BitmapFile(const CRaster& picture) {
  const std::uint32_t rowBytes = RowBytes(picture.Width(), 24);
  const std::uint32_t imageBytes = rowBytes * picture.Height();
  // A 14-byte file header followed by the 40-byte info header, so the pixels start at byte 54.
  constexpr std::uint32_t kHeaders = 14 + kInfoHeaderSize;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  // Total file size. For a 138 x 24 strip each row takes 416 bytes (414 rounded up to a multiple
  // of 4), giving 54 + 416 * 24 = 10038.
  Put32(out, kHeaders + imageBytes);
  Put32(out, 0);
  Put32(out, kHeaders);
  PutInfoHeader(out, picture.Width(), picture.Height(), 24, imageBytes, 0);
  for (int y = picture.Height() - 1; y >= 0; --y) {
    Bytes row(rowBytes, 0);
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb colour = picture.At(x, y);
      // Rgb is 0xRRGGBB, so taking the low byte first writes blue, green, red, the order a 24-bit
      // bitmap stores.
      row[x * 3] = static_cast<std::uint8_t>(colour);
      row[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes IconFile(const std::vector<IconImage>& images) {
  std::vector<Bytes> bodies;
  // Bodies are built before the directory because each entry's offset needs the sizes of all
  // bodies before it.
  for (const IconImage& image : images) bodies.push_back(IconImageBytes(image));
  Bytes out;
  PutDirectory(out, 1, static_cast<unsigned>(images.size()));
  // 6 directory bytes plus 16 per entry, so with two images the first body starts at 38 and the
  // second at 38 plus the first body's size.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    PutEntry(out, *images[i].picture, 1, 32, static_cast<std::uint32_t>(bodies[i].size()), offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes CursorFile(const CRaster& picture, Rgb transparent, int hotX, int hotY) {
  Bytes body;
  const std::uint32_t maskBytes = RowBytes(picture.Width(), 1) * picture.Height();
  // One bit per pixel with two mask planes of equal size, which is why the image size is twice one
  // mask.
  PutInfoHeader(body, picture.Width(), picture.Height() * 2, 1, 2 * maskBytes, 2);
  Put32(body, 0x000000);  // palette: black, white
  Put32(body, 0xFFFFFF);
  // XOR plane (white pixels), then AND plane (see-through pixels).
  PutMask(body, picture, [](Rgb colour) { return colour == kWhite; });
  PutMask(body, picture, [&](Rgb colour) { return colour == transparent; });
  Bytes out;
  PutDirectory(out, 2, 1);
  PutEntry(out, picture, static_cast<unsigned>(hotX), static_cast<unsigned>(hotY),
           static_cast<std::uint32_t>(body.size()), 6 + 16);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace ttx::art
