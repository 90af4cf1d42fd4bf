// The viewer's pictures, drawn from code: the program and page icon, the
// folder icon, the link cursor, the splash bitmap, the favourites images and
// the toolbar images.  Their files are checked in under viewer/res/art;
// the viewerart tool writes them again after a change here.
#pragma once

#include <string>
#include <vector>

#include "ImageFiles.h"

namespace ttx::art {

// Transparent colours the viewer's code relies on: the toolbar's (the
// toolbar control's mask colour) and the favourites image list's.
constexpr Rgb kToolBarMask = 0xFF00FF;
constexpr Rgb kFavoritesMask = 0x008080;

struct ArtFile {
  std::string name;  // file name under viewer/res/art
  Bytes bytes;
};

std::vector<ArtFile> ViewerArtFiles();

}  // namespace ttx::art
