// The viewer's pictures: the checked-in files are exactly what the generator
// draws (nobody edited them by hand, nobody forgot to regenerate them), and
// each has the format and size that the resources and the viewer's code rely
// on (toolbar images of 23 x 24, favourites images of 16 x 16, the cursor's
// hot spot at the finger tip).
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "TestPaths.h"
#include "ViewerArt.h"

namespace {

using ttx::art::ArtFile;
using ttx::art::Bytes;

unsigned Word(const Bytes& bytes, size_t at) { return bytes.at(at) | (bytes.at(at + 1) << 8); }
std::uint32_t Dword(const Bytes& bytes, size_t at) { return Word(bytes, at) | (Word(bytes, at + 2) << 16); }

const ArtFile& FindFile(const std::vector<ArtFile>& files, const std::string& name) {
  for (const ArtFile& file : files) {
    if (file.name == name) return file;
  }
  throw std::runtime_error("no picture " + name);
}

TEST(ViewerArtTest, CheckedInFilesAreTheGeneratorsOutput) {
  for (const ArtFile& file : ttx::art::ViewerArtFiles()) {
    SCOPED_TRACE(file.name);
    const std::string stored = ttxtest::ReadWholeFile(std::string(TTX_VIEWER_ART_DIR) + "/" + file.name);
    EXPECT_EQ(stored, std::string(file.bytes.begin(), file.bytes.end()))
        << "viewer/res/art is stale: run the viewer_art target of the native build";
  }
}

struct BitmapCase {
  const char* name;
  int width;
  int height;
};

class ViewerBitmapTest : public testing::TestWithParam<BitmapCase> {};

TEST_P(ViewerBitmapTest, IsAn24BitBitmapOfItsSize) {
  const BitmapCase& expected = GetParam();
  const std::vector<ArtFile> files = ttx::art::ViewerArtFiles();
  const Bytes& bytes = FindFile(files, expected.name).bytes;
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Dword(bytes, 2), bytes.size()) << "file size field";
  EXPECT_EQ(Dword(bytes, 18), static_cast<std::uint32_t>(expected.width));
  EXPECT_EQ(Dword(bytes, 22), static_cast<std::uint32_t>(expected.height));
  EXPECT_EQ(Word(bytes, 28), 24u) << "bits per pixel";
  const size_t rowBytes = (expected.width * 3 + 3) / 4 * 4;
  EXPECT_EQ(bytes.size(), 54 + rowBytes * expected.height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ViewerBitmapTest,
                         testing::Values(BitmapCase{"splash.bmp", 480, 280},
                                         BitmapCase{"toolbar.bmp", 6 * 23, 24},
                                         BitmapCase{"favorites.bmp", 4 * 16, 16}),
                         [](const testing::TestParamInfo<BitmapCase>& param) {
                           const std::string name = param.param.name;
                           return name.substr(0, name.find('.'));
                         });

// The transparent colours the viewer's code names appear where nothing is
// drawn: the top-left pixel (stored last row first, so at the end).
TEST(ViewerArtTest, ImageStripsUseTheMaskColoursTheCodeNames) {
  const std::vector<ArtFile> files = ttx::art::ViewerArtFiles();
  for (const auto& [name, mask] : {std::pair{"toolbar.bmp", ttx::art::kToolBarMask},
                                   std::pair{"favorites.bmp", ttx::art::kFavoritesMask}}) {
    SCOPED_TRACE(name);
    const Bytes& bytes = FindFile(files, name).bytes;
    const std::uint32_t width = Dword(bytes, 18);
    const size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const size_t topRow = bytes.size() - rowBytes;
    const std::uint32_t pixel = bytes[topRow] | (bytes[topRow + 1] << 8) | (bytes[topRow + 2] << 16);
    EXPECT_EQ(pixel, mask);
  }
}

TEST(ViewerArtTest, IconsHoldA32And16PixelImage) {
  const std::vector<ArtFile> files = ttx::art::ViewerArtFiles();
  for (const char* name : {"page.ico", "folder.ico"}) {
    SCOPED_TRACE(name);
    const Bytes& bytes = FindFile(files, name).bytes;
    ASSERT_GE(bytes.size(), 6u + 2 * 16);
    EXPECT_EQ(Word(bytes, 2), 1u) << "type icon";
    ASSERT_EQ(Word(bytes, 4), 2u) << "image count";
    for (size_t entry = 0; entry < 2; ++entry) {
      const size_t at = 6 + 16 * entry;
      const unsigned size = entry == 0 ? 32 : 16;
      EXPECT_EQ(bytes[at], size);
      EXPECT_EQ(bytes[at + 1], size);
      EXPECT_EQ(Word(bytes, at + 6), 32u) << "bits per pixel";
      const std::uint32_t length = Dword(bytes, at + 8), offset = Dword(bytes, at + 12);
      ASSERT_LE(offset + length, bytes.size());
      EXPECT_EQ(Dword(bytes, offset + 4), size) << "image width";
      EXPECT_EQ(Dword(bytes, offset + 8), 2 * size) << "image and mask height";
      // Pixels (4 bytes each) and the 1-bit mask (rows of 4 bytes).
      EXPECT_EQ(length, 40 + size * size * 4 + size * 4);
    }
  }
}

TEST(ViewerArtTest, LinkCursorIsAMonochromeHandWithItsHotSpotAtTheFingerTip) {
  const std::vector<ArtFile> files = ttx::art::ViewerArtFiles();
  const Bytes& bytes = FindFile(files, "link.cur").bytes;
  ASSERT_GE(bytes.size(), 22u + 40);
  EXPECT_EQ(Word(bytes, 2), 2u) << "type cursor";
  EXPECT_EQ(Word(bytes, 4), 1u);
  EXPECT_EQ(bytes[6], 32);
  EXPECT_EQ(bytes[7], 32);
  EXPECT_EQ(Word(bytes, 10), 5u) << "hot spot x";
  EXPECT_EQ(Word(bytes, 12), 0u) << "hot spot y";
  EXPECT_EQ(Word(bytes, 22 + 14), 1u) << "bits per pixel";
  // The hot spot is drawn: its AND-mask bit (top row, stored last) is clear.
  const size_t andMaskTopRow = bytes.size() - 4;
  EXPECT_EQ(bytes[andMaskTopRow] & (0x80 >> 5), 0);
}

}  // namespace
