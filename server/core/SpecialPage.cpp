// Special-page detection.
#include "SpecialPage.h"

namespace ttx {
namespace {

constexpr int kPdcColumnMode = 6;
constexpr int kPdcRowMode = 8;
constexpr int kFirstRowAddress = 40;

}  // namespace

SpecialPage DetectSpecialPage(const PageRecord& page) {
  SpecialPage special;
  bool pdcColumn = false;
  for (const auto& row : page.Data1) {
    for (int t = 0; t < kTripletsPerPacket; ++t) {
      const int32_t triplet = Hamming2418Decode(row, 3 + 3 * t);
      const int mode = TripletModeBits(triplet);
      if (TripletAddress(triplet) < kFirstRowAddress) {
        pdcColumn |= mode == kPdcColumnMode;
      } else if (mode == kPdcRowMode) {
        special.a = static_cast<uint8_t>(TripletAddress(triplet));
        special.b = static_cast<uint8_t>(TripletData(triplet));
      }
    }
  }
  if (pdcColumn) {
    special.kind = SpecialKind::Epg;
  } else if (HeaderHasControl(page.Header, Control::C6)) {
    special.kind = SpecialKind::Subtitle;
  } else if (HeaderHasControl(page.Header, Control::C5)) {
    special.kind = SpecialKind::Newsflash;
  }
  return special;
}

}  // namespace ttx
