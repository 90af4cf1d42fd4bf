// Special-page detection.
//
// Hot: runs on every commit.  Most pages carry no X/26 rows at all, so the
// empty ones are skipped rather than decoded: an empty Data1 row of a page
// from the assembler is all zero bytes (data rows are either cleared or a
// whole packet, whose address byte 1 is never 0), and a zero triplet decodes
// as address 0, mode 0, a column triplet of neither PDC mode, which marks
// nothing.  Skipping them therefore changes no result.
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
    if (IsRowEmpty(row)) continue;  // all zero: see the notes above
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
