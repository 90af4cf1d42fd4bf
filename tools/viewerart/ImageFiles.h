// The Windows picture formats of the viewer's resources, as bytes: 24-bit
// bitmaps (.bmp), 32-bit icons with a transparency mask (.ico) and
// monochrome cursors (.cur).
#pragma once

#include <cstdint>
#include <vector>

#include "Raster.h"

namespace ttx::art {

using Bytes = std::vector<std::uint8_t>;

// An uncompressed 24-bit bitmap file.
Bytes BitmapFile(const CRaster& picture);

// One image of an icon: the picture and the colour that stands for
// transparent in it.
struct IconImage {
  const CRaster* picture;
  Rgb transparent;
};
// An icon file holding the images (each at most 256 pixels a side).
Bytes IconFile(const std::vector<IconImage>& images);

// A monochrome cursor: black and white as drawn, `transparent` see-through;
// the hot spot is the pixel the cursor points with.
Bytes CursorFile(const CRaster& picture, Rgb transparent, int hotX, int hotY);

}  // namespace ttx::art
