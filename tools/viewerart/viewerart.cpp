// viewerart DIRECTORY: writes the viewer's pictures (see ViewerArt.h) into
// DIRECTORY, normally viewer/res/art of the source tree.
#include <cstdio>
#include <string>

#include "StdioFile.h"
#include "ViewerArt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewerart DIRECTORY\n");
    return 2;
  }
  for (const ttx::art::ArtFile& file : ttx::art::ViewerArtFiles()) {
    const std::string path = std::string(argv[1]) + "/" + file.name;
    std::string error;
    ttx::tools::UniqueFile out = ttx::tools::OpenFile(path, "wb", &error);
    if (!out || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out.get()) != file.bytes.size() ||
        !ttx::tools::CloseWrittenFile(std::move(out), path, &error)) {
      std::fprintf(stderr, "viewerart: %s\n", error.empty() ? ("cannot write " + path).c_str() : error.c_str());
      return 1;
    }
  }
  return 0;
}
